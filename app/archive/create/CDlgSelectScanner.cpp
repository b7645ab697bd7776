/*
 * Lets the user pick the scan device. When the dialog opens, a worker searches for devices and
 * reads the name chosen earlier; the window thread then fills m_arrNames and the list box in the
 * same order. OK relies on that shared order to turn the current row into a device name for
 * scan::ChooseDevice.
 */
#include "app/archive/create/CDlgSelectScanner.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "app/work/LongWork.h"
#include "platform/scan/Scanner.h"
#include "platform/ui/core/MessageBox.h"

#include <QListWidget>

namespace {

constexpr int kDeviceList = 1000;
constexpr std::chrono::milliseconds kWindowDelay{200};

} // namespace

CDlgSelectScanner::CDlgSelectScanner(QWidget* parent) : CSkinDialog(IDD_DLG_SELECT_SCANNER, parent) {
    RegisterNewArchiveTemplates();
    m_strCaption = "选择扫描仪";
}

bool CDlgSelectScanner::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    auto* list = GetDlgItemAs<QListWidget>(kDeviceList);
    // SANE looks for its devices again (a network search takes seconds): on a worker behind the wait window.
    std::vector<scan::Device> devices;
    // The worker writes both variables through references. They are read only after OnWorker has
    // returned.
    std::string chosen;
    LongWork search("正在查找扫描仪，请稍候...");
    search.ShowAfter(kWindowDelay);
    search.OnWorker([&](ui::WorkMonitor&) {
        devices = scan::Devices(true);
        chosen = scan::ChosenDevice();
    });
    for (const scan::Device& device : devices) {
        m_arrNames.push_back(device.name);
        if (list != nullptr) {
            list->addItem(QString::fromStdString(device.vendor + " " + device.model + " (" + device.name + ")"));
            if (device.name == chosen) {
                list->setCurrentRow(list->count() - 1);
            }
        }
    }
    // When the device chosen earlier is not among those found, the first row is selected, so OK
    // has a device to take.
    if (list != nullptr && list->currentRow() < 0 && list->count() > 0) {
        list->setCurrentRow(0);
    }
    return true;
}

void CDlgSelectScanner::OnOK() {
    auto* list = GetDlgItemAs<QListWidget>(kDeviceList);
    const int row = list != nullptr ? list->currentRow() : -1;
    // Row -1 stands for no list or no selection. Returning before the base OnOK keeps the dialog
    // open and the earlier choice unchanged.
    if (row < 0 || row >= static_cast<int>(m_arrNames.size())) {
        ui::MessageBox("没有找到扫描仪设备！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    scan::ChooseDevice(m_arrNames[static_cast<std::size_t>(row)]);
    CSkinDialog::OnOK();
}
