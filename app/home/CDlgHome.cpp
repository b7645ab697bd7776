/*
 * Runs the home panel: a picker for units and persons, a keyword search, three quick links and
 * three warning counters on a background picture. OnInitDialog places the controls and records
 * rectangles from them; painting, mouse moves and clicks then work from those rectangles. Links go
 * through the command dispatcher, searches and lists through the dialogs of the window services,
 * and a dialog that is not set leaves its part inactive. Current counts are read from the tree
 * panel, the counts already seen from the application object.
 */
#include "app/home/CDlgHome.h"

#include "app/commands/CommandDispatcher.h"
#include "app/commands/CommandIds.h"
#include "app/controls/DrawHelpers.h"
#include "app/home/HomeTemplates.h"
#include "app/home/HomeWarnings.h"
#include "app/org/CDlgMenu.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "common/draw/CFuncImage.h"
#include "org/search/PickerLists.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/Messages.h"
#include "platform/ui/core/MessageBox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr int kBackground = 216;
// Pictures, commands and picture places share the index link - 1, so they must keep the same
// order: link 2 uses picture 221, kDataBackup and the place {16, 129}.
constexpr std::array<int, 3> kLinkPictures = {222, 221, 224};
constexpr std::array<int, 3> kLinkCommands = {cmd::kReportData, cmd::kDataBackup, cmd::kStatByRank};
// Title and text alternate, so a link with index i has its title at i * 2 and its text at i * 2 +
// 1. Link 3 has index 2 and uses labels 4 and 5.
constexpr std::array<int, 6> kLabelIds = {IDC_HOME_LINK1_TITLE, IDC_HOME_LINK1_TEXT,  IDC_HOME_LINK2_TITLE,
                                          IDC_HOME_LINK2_TEXT,  IDC_HOME_LINK3_TITLE, IDC_HOME_LINK3_TEXT};
constexpr gdi::COLORREF kHotLink = gdi::RGB(255, 102, 0);
constexpr gdi::COLORREF kCaptionInk = gdi::RGB(56, 56, 56);
constexpr gdi::COLORREF kDisabledInk = gdi::RGB(160, 160, 160);

// Where the controls stand on the panel's artwork, in pixels.
struct Place {
    int id;
    QRect rect;
};
// Each link area encloses its picture, title and text. The areas are 48 high and 50 apart, so 2
// pixels between them belong to no link, and a point can hit only one.
const Place kPlaces[] = {
    {IDC_HOME_PICKER, {110, 11, 300, 22}},     {IDC_HOME_KEYWORD, {110, 42, 300, 22}},
    {IDC_HOME_SEARCH, {419, 41, 64, 24}},      {IDC_HOME_LINK1_TITLE, {74, 84, 200, 18}},
    {IDC_HOME_LINK1_TEXT, {74, 104, 260, 16}}, {IDC_HOME_LINK2_TITLE, {74, 134, 200, 18}},
    {IDC_HOME_LINK2_TEXT, {74, 154, 260, 16}}, {IDC_HOME_LINK3_TITLE, {74, 184, 200, 18}},
    {IDC_HOME_LINK3_TEXT, {74, 204, 260, 16}}, {IDC_HOME_LINK1_AREA, {10, 79, 324, 48}},
    {IDC_HOME_LINK2_AREA, {10, 129, 324, 48}}, {IDC_HOME_LINK3_AREA, {10, 179, 324, 48}},
    {IDC_HOME_YELLOW, {362, 112, 64, 64}},     {IDC_HOME_ORANGE, {440, 112, 64, 64}},
    {IDC_HOME_RED, {518, 112, 64, 64}},
};
const QPoint kPicturePlaces[] = {{16, 79}, {16, 129}, {16, 179}};

} // namespace

CDlgHome::CDlgHome(CVELMApp& app, WindowServices& services, CommandDispatcher& dispatcher, QWidget* parent)
    : ui::Dialog(IDD_DLG_HOME, parent), m_app(app), m_services(services), m_dispatcher(dispatcher) {
    RegisterHomeTemplates();
    // Without tracking, Qt sends move events only while a button is held, and the links would not
    // light up under a resting hand.
    setMouseTracking(true);
}

CDlgHome::~CDlgHome() = default;

void CDlgHome::PlaceControls() {
    for (const Place& p : kPlaces) {
        if (QWidget* control = GetDlgItem(p.id)) {
            control->setGeometry(p.rect);
        }
    }
}

// The order matters: the controls are placed first, because the rectangles recorded further down
// are read back from them. RefreshLinks comes last, as it needs the labels and pictures made here.
bool CDlgHome::OnInitDialog() {
    PlaceControls();
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        CLabelCtrl& label = m_labels[i];
        SubclassDlgItem(kLabelIds[i], &label);
        // Labels and pictures let the mouse through, so that moves and clicks over them reach the
        // panel, which tests the link areas itself.
        label.setAttribute(Qt::WA_TransparentForMouseEvents);
        label.SetFontSize(i % 2 == 0 ? 14 : 12);
        label.SetFontBold(i % 2 == 0);
    }
    SubclassDlgItem(IDC_HOME_PICKER, &m_editPicker);
    m_editPicker.setFrame(false);
    m_editPicker.LoadItems(search::kUnitsAndPersonsWithWorkplace.statement,
                           search::kUnitsAndPersonsWithWorkplace.columns, 1, 0);
    m_editPicker.SetDropSize(400, 220);
    if (auto* keyword = GetDlgItemAs<QLineEdit>(IDC_HOME_KEYWORD)) {
        keyword->setFrame(false);
        keyword->installEventFilter(this);
    }
    ui::OnMessage(this, CEditSearch::kChoiceMessage, [this](ui::WPARAM wParam, ui::LPARAM lParam) -> ui::LRESULT {
        // The message carries the chosen id as a pointer to its characters in lParam. Passing it
        // on builds a std::string, so the id is copied before the selection in the tree changes.
        if (static_cast<int>(wParam) == IDC_HOME_PICKER && lParam != 0) {
            OnPickerChoice(reinterpret_cast<const char*>(lParam));
        }
        return 0;
    });
    OnCommandId(IDC_HOME_SEARCH, [this] { OnFullTextSearch(); });

    const gdi::Rect picker = GetControlRect(&m_editPicker);
    // The button has no control of its own; its 25 pixel wide rectangle is derived from the
    // picker, starting 9 pixels to its right and sitting 2 pixels higher.
    m_rcPickerButton = {picker.right + 9, picker.top - 2, picker.right + 9 + 25, picker.bottom - 2};
    // Index 0 is the search button and 1 to 3 are the links, so an index into the areas is also
    // the link number that IsLinkEnabled and LinkCommand take.
    const int areaIds[] = {IDC_HOME_SEARCH, IDC_HOME_LINK1_AREA, IDC_HOME_LINK2_AREA, IDC_HOME_LINK3_AREA};
    for (std::size_t i = 0; i < m_arrLinkAreas.size(); ++i) {
        m_arrLinkAreas[i] = GetControlRect(GetDlgItem(areaIds[i]));
    }
    const int boxIds[] = {IDC_HOME_YELLOW, IDC_HOME_ORANGE, IDC_HOME_RED};
    for (std::size_t i = 0; i < m_arrWarningBoxes.size(); ++i) {
        m_arrWarningBoxes[i] = GetControlRect(GetDlgItem(boxIds[i]));
    }
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
        m_pictures[i] = new QLabel(this);
        m_pictures[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pictures[i]->setGeometry(QRect(kPicturePlaces[i], QSize(48, 48)));
    }
    RefreshLinks();
    return true;
}

// Brings colours, pictures and the keyword box in line with what the dispatcher and the dialogs
// allow now. Call it again whenever the commands on offer change, since the pictures are not
// updated anywhere else.
void CDlgHome::RefreshLinks() {
    for (int link = 1; link <= 3; ++link) {
        const bool enabled = IsLinkEnabled(link);
        const std::size_t i = static_cast<std::size_t>(link - 1);
        m_labels[i * 2].SetTextColor(enabled ? gdi::RGB(0, 0, 0) : kDisabledInk);
        m_labels[i * 2 + 1].SetTextColor(enabled ? gdi::RGB(0, 0, 0) : kDisabledInk);
        // The pictures are made in OnInitDialog; until then there is nothing to draw on.
        if (m_pictures[i] != nullptr) {
            const gdi::Bitmap picture = gdi::LoadBitmap(kLinkPictures[i]);
            const gdi::Bitmap shown = enabled ? picture : CFuncImage::GrayedCopy(picture);
            m_pictures[i]->setPixmap(QPixmap::fromImage(shown.Image()));
        }
    }
    const bool canSearch = static_cast<bool>(m_services.Dialogs().runArchiveWindow);
    EnableDlgItem(IDC_HOME_KEYWORD, canSearch);
    update();
}

// Gives 0 for a number outside 1 to 3, which also keeps the array index in range.
int CDlgHome::LinkCommand(int link) const {
    return link >= 1 && link <= 3 ? kLinkCommands[static_cast<std::size_t>(link - 1)] : 0;
}

// Number 0 stands for the full-text search, which is no command: it depends on the archive window
// being set, while the links ask the dispatcher.
bool CDlgHome::IsLinkEnabled(int link) const {
    if (link == 0) {
        return static_cast<bool>(m_services.Dialogs().runArchiveWindow);
    }
    return m_dispatcher.Query(LinkCommand(link)).enabled;
}

// The field numbers run against the levels: level 1 is kept in m_iBJ3Save and level 3 in
// m_iBJ1Save. The result is a reference into the application object, so ClickAt can assign through
// it although the method is const.
int& CDlgHome::SavedField(int level) const {
    switch (level) {
    case 1:
        return m_app.m_iBJ3Save;
    case 2:
        return m_app.m_iBJ2Save;
    default:
        return m_app.m_iBJ1Save;
    }
}

// Read from the tree at each call and never cached here. Without a tree the count is 0, and
// WarningsUnread is false, so the boxes then show 0 and not a question mark.
int CDlgHome::CurrentCount(int level) const {
    const CDlgMenu* tree = m_services.TreePanel();
    if (tree == nullptr) {
        return 0;
    }
    return level == 1 ? tree->m_nYellowCount : level == 2 ? tree->m_nOrangeCount : tree->m_nRedCount;
}

bool CDlgHome::WarningsUnread() const {
    const CDlgMenu* tree = m_services.TreePanel();
    return tree != nullptr && tree->m_bWarningsUnread;
}

int CDlgHome::SavedCount(int level) const {
    return SavedField(level);
}

void CDlgHome::MarkStale() {
    m_editPicker.m_bRowsStale = true;
    // A unit or person located with the picker and gone since (deleted, cleared) is no longer named in its box.
    const std::string& located = m_editPicker.m_strResult;
    // The result is cleared along with the visible text; otherwise the picker would go on holding
    // the id of a node that can no longer be found.
    if (!located.empty() && m_services.PersonById(located) == nullptr) {
        m_editPicker.clear();
        m_editPicker.m_strResult.clear();
    }
}

void CDlgHome::RefreshCounters() {
    if (isVisible()) {
        for (const gdi::Rect& box : m_arrWarningBoxes) {
            // The area is larger than the box because the badge sits at its upper right corner and
            // the caption starts 5 pixels below it. It reaches 20 pixels past each side, 14 above
            // and 26 below, so a box from 440 to 504 repaints from 420 to 524.
            update(QRect(box.left - 20, box.top - 14, box.Width() + 40, box.Height() + 40));
        }
    }
}

void CDlgHome::CloseSearchLists() {
    if (m_editPicker.IsDropListOpen()) {
        m_editPicker.CloseDropDownWithoutChoice();
    }
}

void CDlgHome::OnPaint(gdi::Dc& dc) {
    const gdi::Rect client = GetClientRect();
    dc.FillSolidRect(client, gdi::RGB(255, 255, 255));
    CFuncImage::DrawBitmapAt(dc, gdi::LoadBitmap(kBackground), 0, 0);
    dc.SetBkMode(gdi::TRANSPARENT);
    // Controls whose dialogs are not part of this build are shown faded.
    if (!m_services.Dialogs().runMoreSearch) {
        AlphaFillRect(dc, m_rcPickerButton.left, m_rcPickerButton.top, m_rcPickerButton.right + 150,
                      m_rcPickerButton.bottom, gdi::RGB(240, 245, 251), 170);
    }
    if (!IsLinkEnabled(0)) {
        const gdi::Rect& r = m_arrLinkAreas[0];
        AlphaFillRect(dc, r.left, r.top, r.right, r.bottom, gdi::RGB(230, 236, 246), 170);
    }

    // The application's fonts may not be set yet, so each has a fallback. The conditional yields a
    // temporary font, and binding it to a const reference keeps it alive to the end of the method.
    const gdi::Font& title = m_app.m_fontTitle ? *m_app.m_fontTitle : gdi::Font("黑体", 32, gdi::FW_BOLD);
    const gdi::Font& small = m_app.m_fontSmallBold ? *m_app.m_fontSmallBold : gdi::Font("宋体", 12, gdi::FW_BOLD);
    const gdi::Font& badge = m_app.m_fontSubtitle ? *m_app.m_fontSubtitle : gdi::Font("黑体", 18, gdi::FW_BOLD);
    const gdi::Font oldFont = dc.GetCurrentFont();
    for (std::size_t i = 0; i < kHomeWarningLevels.size(); ++i) {
        const HomeWarningLevel& w = kHomeWarningLevels[i];
        const gdi::Rect& box = m_arrWarningBoxes[i];
        DrawSmoothRoundRect(dc, box.left, box.top, box.right, box.bottom, w.top, w.bottom, gdi::RGB(255, 255, 255),
                            gdi::RGB(234, 244, 253));
        // Warnings that could not be read are no count of 0.
        const std::string count = WarningsUnread() ? std::string("?") : std::to_string(CurrentCount(w.level));
        const unsigned centred = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
        dc.SelectObject(title);
        // Only level 1 gets a red copy of its number, 2 pixels right and down; it is drawn first
        // so that the white number lies on top.
        if (w.level == 1) {
            gdi::Rect shadow = box;
            shadow.OffsetRect(2, 2);
            dc.SetTextColor(gdi::RGB(204, 0, 0));
            dc.DrawText(count, shadow, centred);
        }
        dc.SetTextColor(gdi::RGB(255, 255, 255));
        dc.DrawText(count, box, centred);
        dc.SelectObject(small);
        dc.SetTextColor(kCaptionInk);
        gdi::Rect caption = box;
        caption.OffsetRect(0, box.Height() + 5);
        dc.DrawText(w.caption, caption, gdi::DT_CENTER | gdi::DT_TOP | gdi::DT_SINGLELINE);
    }
    dc.SelectObject(badge);
    dc.SetTextColor(gdi::RGB(255, 255, 255));
    // Badges get a pass of their own after all boxes and captions, so that no box drawn later can
    // cover a badge reaching out of its own box. Unread warnings give an empty text and thus no
    // badge.
    for (std::size_t i = 0; i < kHomeWarningLevels.size(); ++i) {
        const HomeWarningLevel& w = kHomeWarningLevels[i];
        const std::string text =
            WarningsUnread() ? std::string() : WarningBadgeText(CurrentCount(w.level), SavedCount(w.level));
        if (!text.empty()) {
            const gdi::Rect& box = m_arrWarningBoxes[i];
            DrawRoundLabel(dc, box.right - 2, box.top + 2, text, gdi::RGB(255, 0, 0));
        }
    }
    dc.SelectObject(oldFont);
}

void CDlgHome::mouseMoveEvent(QMouseEvent* event) {
    const QPoint q = event->position().toPoint();
    const gdi::Point p{q.x(), q.y()};
    // Every move first sets all links back to their resting colours and then lights the one under
    // the mouse, so no record of the previously lit link is needed.
    for (std::size_t i = 0; i < 3; ++i) {
        const bool enabled = IsLinkEnabled(static_cast<int>(i) + 1);
        m_labels[i * 2].SetTextColor(enabled ? gdi::RGB(0, 0, 0) : kDisabledInk);
        m_labels[i * 2 + 1].SetTextColor(enabled ? gdi::RGB(0, 0, 0) : kDisabledInk);
    }
    for (int link = 1; link <= 3; ++link) {
        if (m_arrLinkAreas[static_cast<std::size_t>(link)].PtInRect(p)) {
            if (IsLinkEnabled(link)) {
                const std::size_t i = static_cast<std::size_t>(link - 1);
                m_labels[i * 2].SetTextColor(kHotLink);
                m_labels[i * 2 + 1].SetTextColor(kHotLink);
            }
            break;
        }
    }
    bool hand = m_rcPickerButton.PtInRect(p);
    for (const gdi::Rect& r : m_arrLinkAreas) {
        hand = hand || r.PtInRect(p);
    }
    // A warning box is a link only while the warning list it opens is part of the program.
    for (const gdi::Rect& r : m_arrWarningBoxes) {
        hand = hand || (m_services.Dialogs().runRunWarning && r.PtInRect(p));
    }
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    ui::Dialog::mouseMoveEvent(event);
}

void CDlgHome::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint q = event->position().toPoint();
        ClickAt({q.x(), q.y()});
    }
    ui::Dialog::mousePressEvent(event);
}

// Takes a point in panel coordinates and tests the picker button, then the link areas, then the
// warning boxes. An open search list is closed first, without a choice, wherever the click lands.
void CDlgHome::ClickAt(gdi::Point p) {
    CloseSearchLists();
    if (m_rcPickerButton.PtInRect(p)) {
        if (m_services.Dialogs().runMoreSearch) {
            m_services.Dialogs().runMoreSearch(m_services);
        }
        return;
    }
    for (std::size_t i = 0; i < m_arrLinkAreas.size(); ++i) {
        if (!m_arrLinkAreas[i].PtInRect(p)) {
            continue;
        }
        // The search area is handled apart because LinkCommand(0) names no command;
        // OnFullTextSearch does its own check for the archive window.
        if (i == 0) {
            OnFullTextSearch();
        } else if (IsLinkEnabled(static_cast<int>(i))) {
            m_dispatcher.Execute(LinkCommand(static_cast<int>(i)));
        }
        break;
    }
    // The click acknowledges the warnings that the list shows; without the list nothing was shown.
    if (!m_services.Dialogs().runRunWarning) {
        return;
    }
    for (std::size_t i = 0; i < m_arrWarningBoxes.size(); ++i) {
        if (!m_arrWarningBoxes[i].PtInRect(p)) {
            continue;
        }
        const HomeWarningLevel& w = kHomeWarningLevels[i];
        // Unread warnings have no count worth acknowledging: storing one would mark warnings as
        // seen that nobody was shown.
        if (WarningsUnread()) {
            break;
        }
        // The count is stored and the repaint requested before the list opens, so the panel can
        // show the new state while the list is up. With 5 current and 3 seen, the seen count
        // becomes 5.
        SavedField(w.level) = CurrentCount(w.level);
        // Seen for this run; when it cannot be kept, the next start shows these warnings as new again.
        (void)m_app.WriteProfileInt("Settings", w.savedSetting, SavedField(w.level));
        update();
        m_services.Dialogs().runRunWarning(m_services, w.level);
    }
}

// Reached from the search button, its area on the panel and the Enter key in the keyword box, so
// the checks for the archive window and an empty keyword are made here for all three.
void CDlgHome::OnFullTextSearch() {
    if (!m_services.Dialogs().runArchiveWindow) {
        return;
    }
    m_strKeyword = GetDlgItemText(IDC_HOME_KEYWORD);
    if (m_strKeyword.empty()) {
        ui::MessageBox(kEmptyKeyword, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // The keyword travels through a field of the application object, not as an argument. It is set
    // just before the call and cleared after it, so that a later opening of the archive window
    // does not find an old keyword there.
    m_app.m_strSearchKeyword = m_strKeyword;
    m_app.m_bEditable = 1;
    m_services.Dialogs().runArchiveWindow(m_services, {}, {});
    m_app.m_strSearchKeyword.clear();
    if (window() != nullptr) {
        window()->setFocus();
    }
}

void CDlgHome::OnPickerChoice(const std::string& id) {
    if (!id.empty()) {
        m_services.SelectNodeById(id);
    }
}

// Gives the keyword box its Enter key. Returning true ends the key's handling here; everything
// else goes on to the base class.
bool CDlgHome::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees every event of the program: only key presses look for the keyword box, so that no
    // search through the panel's children runs while a child of it is being destroyed.
    if (event->type() == QEvent::KeyPress && watched == GetDlgItem(IDC_HOME_KEYWORD)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnFullTextSearch();
            return true;
        }
        // Escape is swallowed, so pressing it in the keyword box has no effect on the box or the
        // panel.
        if (key->key() == Qt::Key_Escape) {
            return true;
        }
    }
    return ui::Dialog::eventFilter(watched, event);
}
