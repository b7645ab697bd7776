#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
extern CVELMApp theApp;

// The data service's address in network mode: IP address (or host name) and port. OK stores them in the
// application and in the settings "m_strSocketIP" and "m_iSocketPort"; the channel uses them at its next
// connect attempt.
class CDlgServerConfig : public CSkinDialog {
public:
    static constexpr const char* kBadAddress = "服务器IP不正确，请重新输入！";
    static constexpr const char* kBadPort = "端口应该是1到65535之间的整数，请重新输入！";

    // Why the dialog opened while the data service cannot be reached at the address (ip, port); empty
    // when the address is reachable or not known yet.
    static std::string ConnectFailureNote(CVELMApp& app);

    explicit CDlgServerConfig(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgServerConfig() override;

    std::string m_strSocketIP;
    int m_iSocketPort = 0;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CVELMApp& m_app;
};
