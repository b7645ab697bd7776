// The application's end: what ExitInstance lets go and puts away when the program closes.
#include "app/shell/CVELMApp.h"

#include "app/menu/FlatMenuHook.h"
#include "app/shell/StartupServices.h"

int CVELMApp::ExitInstance() {
    RemoveFlatMenuHook();
    if (m_pSocketClient != nullptr && m_pServices != nullptr) {
        // Nothing may report to the closing frame while the channel goes down.
        m_pWindows = nullptr;
        m_pServices->DestroySocketClient(*this);
        m_pDataAccess = nullptr;
        m_pSocketClient = nullptr;
    }
    m_hResModule.reset();
    m_fontSmall.reset();
    m_fontSmallBold.reset();
    m_fontDialog.reset();
    m_fontLarge.reset();
    m_fontTitle.reset();
    m_fontSubtitle.reset();
    if (m_pStoredPictures) {
        m_pStoredPictures->Close();
        m_pStoredPictures.reset();
    }
    if (m_bSocketMode == 0) {
        m_adoDatabase.Close();
        m_tagOffline.pNode.reset();
        if (m_pDataAccess == &m_adoDatabase) {
            m_pDataAccess = nullptr;
        }
    }
    // Its private copy goes with it.
    m_pOfflineFile.reset();
    if (m_bOwnsInstance && m_pServices != nullptr) {
        m_pServices->ReleaseSingleInstance();
        m_bOwnsInstance = false;
    }
    return 0;
}
