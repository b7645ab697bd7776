/*
 * Sets up the tree panel and turns raw window events into calls on its selection code. The
 * constructor makes the task links; OnInitDialog then prepares the fold button, the images and the
 * tree control before it starts the first load, which needs both the images and the control.
 * OnSize places links, tree and button, and OnPaint reads the button's position back to draw the
 * strip behind it. Mouse presses in the tree reach eventFilter first, which handles right clicks
 * and presses on blank space itself and notes the old selection for other presses.
 */
#include "app/org/CDlgMenu.h"

#include "app/commands/CommandIds.h"
#include "app/menu/MenuResources.h"
#include "app/office/MenuTrimming.h"
#include "app/org/OrgTreeItem.h"
#include "app/org/PanelTemplates.h"
#include "app/org/TreeItemDelegate.h"
#include "app/org/TreePanelHost.h"
#include "app/shell/CVELMApp.h"
#include "app/tasks/CDlgMenuView.h"
#include "app/tasks/RedrawViewNow.h"
#include "common/draw/CFuncImage.h"
#include "platform/gdi/ResourceModule.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

constexpr int kTreeImages = 130;
constexpr int kImageCount = 11;
constexpr int kFoldButtonBitmap = 265;
constexpr int kFoldStrip = 271;
constexpr int kFoldWidth = 7;
constexpr int kFoldHeight = 80;
constexpr int kStripHeight = 3;

} // namespace

CDlgMenu::CDlgMenu(CVELMApp& app, TreePanelHost& host, QWidget* parent)
    : ui::Dialog(IDD_DLG_MENU, parent), m_app(app), m_host(host) {
    RegisterPanelTemplates();
    m_pMenuView = new CDlgMenuView(this);
    // The links use the same host calls as the context menu, so both follow one enabling rule and
    // one dispatch.
    m_pMenuView->SetEnabledRule([this](int id) { return m_host.IsCommandEnabled(id); });
    m_pMenuView->SetCommandTarget([this](int id) { m_host.OnCommand(id); });
    FillTaskLinks();
}

CDlgMenu::~CDlgMenu() = default;

void CDlgMenu::FillTaskLinks() {
    m_pMenuView->RemoveAllItems();
    m_pMenuView->AddItem(0, 0, "快捷菜单");
    // Holding right 2 drops this link, just as OnRightClick drops the command from the context
    // menu.
    if (!m_app.HasRight(2)) {
        m_pMenuView->AddItem(cmd::kAddUnit, 207, "新增单位");
    }
    m_pMenuView->AddItem(cmd::kAddSubUnit, 208, "新增下属单位");
    m_pMenuView->AddItem(cmd::kAddPerson, 209, "新增人员");
    m_pMenuView->AddItem(cmd::kNewArchive, 321, "新建廉政电子档案");
    m_pMenuView->AddItem(cmd::kDelete, 212, "删除(单位/人员)");
    m_pMenuView->AddItem(cmd::kSortOrder, 210, "排序");
    // The number of rows decides the height of the link area, so a refill for another user needs a
    // new layout. During the constructor's call there is no tree to arrange yet.
    if (IsWindowCreated()) {
        OnSize(ui::SIZE_RESTORED, width(), height());
        RedrawTaskLinks();
    }
}

void CDlgMenu::RedrawTaskLinks() {
    RedrawViewNow(m_pMenuView);
}

bool CDlgMenu::OnInitDialog() {
    ui::SetControlId(m_pMenuView, IDC_MENU_VIEW);
    m_pMenuView->show();
    if (SubclassDlgItem(IDC_FOLD_TREE, &m_btnFold)) {
        m_btnFold.SetBitmaps(kFoldButtonBitmap, gdi::RGB(0, 255, 0));
        m_btnFold.m_bAlwaysDrawBorder = false;
        m_btnFold.resize(kFoldWidth, kFoldHeight);
        OnCommandId(IDC_FOLD_TREE, [this] { m_host.ShowControlBarMode(0); });
    }
    LoadImages();
    CreateTree();
    ReloadTree();
    return true;
}

void CDlgMenu::LoadImages() {
    m_icons.clear();
    const gdi::Bitmap strip = gdi::LoadBitmap(kTreeImages);
    const QImage keyed = strip.IsNull() ? QImage() : strip.WithTransparentColour(gdi::kMagenta);
    // A bitmap that cannot be loaded still gives eleven entries, only empty ones, so indexes into
    // m_icons stay in range. Image i starts at x = i * 16: image 3 covers columns 48 to 63.
    for (int i = 0; i < kImageCount; ++i) {
        m_icons.emplace_back(keyed.isNull() ? QPixmap() : QPixmap::fromImage(keyed.copy(i * 16, 0, 16, 16)));
    }
    // A unit's item shows another picture when selected: the pair is made here, once, so that items can be made
    // away from the window thread (pixmaps live on it).
    m_selectableIcons.clear();
    // The last image has no successor, so eleven images give ten pairs, with indexes 0 to 9.
    for (int i = 0; i + 1 < kImageCount; ++i) {
        QIcon icon = m_icons[static_cast<std::size_t>(i)];
        icon.addPixmap(m_icons[static_cast<std::size_t>(i) + 1].pixmap(16, 16), QIcon::Selected);
        m_selectableIcons.push_back(icon);
    }
}

void CDlgMenu::CreateTree() {
    m_tree = new OrgTreeControl(this);
    ui::SetControlId(m_tree, IDC_TREE_MENU);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setItemDelegate(new TreeItemDelegate(m_tree));
    m_tree->setFont(m_app.m_fontDialog ? m_app.m_fontDialog->QtFont() : gdi::Font("宋体", 14, 400).QtFont());
    m_tree->setStyleSheet(QStringLiteral("QTreeView { background: white; outline: 0; show-decoration-selected: 0; }"
                                         "QTreeView::branch:selected { background: white; }"));
    // Mouse events of an item view go to its viewport; a filter on the tree itself would not see
    // the presses.
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelChanged(); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnItemClicked(item); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnItemExpanding(item); });
    // Collapsing shares the handler, so opening or closing an item by hand selects it either way.
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnItemExpanding(item); });
    m_tree->show();
}

void CDlgMenu::OnSize(int, int cx, int cy) {
    if (m_tree == nullptr) {
        return;
    }
    const int n = m_pMenuView->ItemCount();
    const int linksHeight = n * CDlgMenuView::kRowHeight + 5;
    // With cx = 200 the links are 193 wide and the tree 191, which leaves the last 7 columns to
    // the fold button at x = 193. The tree ends at cy - linksHeight, where the links begin. The
    // clamps keep a very small panel from producing negative sizes.
    m_pMenuView->setGeometry(0, cy - linksHeight, std::max(0, cx - 7), linksHeight);
    m_tree->setGeometry(0, 5, std::max(0, cx - 9), std::max(0, (cy - linksHeight) - 5));
    // 40 is half of kFoldHeight, which centres the button vertically.
    m_btnFold.move(cx - m_btnFold.width(), cy / 2 - 40);
    update();
}

void CDlgMenu::OnPaint(gdi::Dc& dc) {
    const gdi::Rect client = GetClientRect();
    dc.FillSolidRect(client, gdi::RGB(255, 255, 255));
    dc.FillSolidRect({client.left, client.top, client.right, client.top + kStripHeight}, m_app.m_crTheme);
    const int x = m_btnFold.x();
    CFuncImage::TileBitmap(dc, gdi::LoadBitmap(kFoldStrip), {x, client.top, x + kFoldWidth, client.bottom});
}

void CDlgMenu::OnDestroy() {
    FreeNodes();
}

bool CDlgMenu::PreTranslateMessage(QKeyEvent* event) {
    // Neither Escape nor Enter closes the panel or presses a button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        return false;
    }
    return ui::Dialog::PreTranslateMessage(event);
}

bool CDlgMenu::eventFilter(QObject* watched, QEvent* event) {
    if (m_tree != nullptr && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        if (mouse->button() == Qt::RightButton) {
            // OnRightClick does the selecting itself; returning true keeps the tree from handling
            // the press as well.
            OnRightClick(p);
            return true;
        }
        if (mouse->button() == Qt::LeftButton && m_tree->itemAt(p) == nullptr) {
            OnPressBeside();
            return true;
        }
        // Taken before the tree handles the press, because m_hSelectedItem is already the new item
        // when the click arrives, and OnItemClicked needs the old one.
        m_pSelectedAtPress = m_hSelectedItem;
        return false;
    }
    return ui::Dialog::eventFilter(watched, event);
}

// The type check is what makes the cast valid: callers may pass null or an item of another type
// and get null back.
OrgNode* CDlgMenu::NodeOf(const QTreeWidgetItem* item) {
    if (item == nullptr || item->type() != OrgTreeItem::kType) {
        return nullptr;
    }
    return static_cast<const OrgTreeItem*>(item)->Node();
}
