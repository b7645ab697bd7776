#pragma once

class CommandDispatcher;
class CVELMApp;
class QWidget;
class WindowServices;

// The windows of data exchange and administration as the main window reaches them.
namespace admin {

// The main view's commands "数据备份" (32782), "数据还原" (32783), "数据上报" (32784), "导入上报数据"
// (32785), "用户管理" (32792) and "上报档案权限设置" (32831). The data commands exist only in the two
// local database modes.
void WireAdminCommands(CVELMApp& app, CommandDispatcher& dispatcher, WindowServices& windows);

// The password change and the system settings; their answers (ui::IDOK after a change).
int RunChangePassword(CVELMApp& app);
int RunSystemSettings(CVELMApp& app);
// The remark of the archive open in the form view (its command 32814).
int RunArchiveRemark(CVELMApp& app, QWidget* parent);

} // namespace admin
