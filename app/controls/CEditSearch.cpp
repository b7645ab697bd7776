#include "app/controls/CEditSearch.h"

#include "app/controls/CPopupFrame.h"
#include "app/controls/CPopupView.h"
#include "app/controls/DropListPlacement.h"
#include "app/controls/TreeHelpers.h"
#include "common/db/RowTexts.h"
#include "common/draw/CFuncImage.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/text/Gbk.h"
#include "platform/ui/ControlId.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QValidator>

#include <chrono>

namespace {

constexpr const char* kReadingRows = "正在读取数据，请稍候...";
// Most lists are read at once: the wait window shows only for those that take longer.
constexpr std::chrono::milliseconds kWindowDelay{300};

struct RowSource {
    std::function<CDataAccess*()> database;
    CEditSearch::DatabaseReader reader;
};

RowSource& Source() {
    static RowSource source;
    return source;
}

using Cells = std::vector<std::vector<std::string>>;

// The statement's rows as texts; nothing when it cannot be opened.
Cells ReadCells(CDataAccess& database, const std::string& sql) {
    return ReadRowTexts(database, sql).value_or(Cells());
}

// Turns typed Latin letters into capitals, as the upper-case style of an edit does.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& ch : input) {
            if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) {
                ch = ch.toUpper();
            }
        }
        return Acceptable;
    }
};

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

CEditSearch::CEditSearch(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &CEditSearch::OnTextChanged);
    setMouseTracking(true);
}

CEditSearch::~CEditSearch() {
    m_rows.ClearRows();
    if (m_pPopup) {
        SetSiblingsClipStyle(this, false);
        delete m_pPopup.data();
    }
}

void CEditSearch::SetActiveDatabase(std::function<CDataAccess*()> source, DatabaseReader reader) {
    Source() = {std::move(source), std::move(reader)};
}

void CEditSearch::LoadItems(std::string_view sql, std::string_view columnSpec, int displayColumn, int resultColumn) {
    if (!m_bFrameRefreshed) {
        m_bFrameRefreshed = true;
        setTextMargins(0, 0, kDropButtonWidth, 0);
    }
    if (!m_bUpperCase) {
        m_bUpperCase = true;
        setValidator(new UpperCaseValidator(this));
    }
    m_rows.SetColumns({});
    m_rows.ClearRows();
    m_strSql = std::string(sql);
    m_nDisplayColumn = displayColumn;
    m_nResultColumn = resultColumn;
    m_rows.SetColumns(SearchRowSet::ParseColumns(columnSpec));
    update();
}

void CEditSearch::SetDropSize(int width, int height) {
    m_nListWidth = width;
    m_nListHeight = height;
}

std::string CEditSearch::GetText() const {
    return text().toStdString();
}

void CEditSearch::ClearRows() {
    m_rows.ClearRows();
}

void CEditSearch::FetchRows(bool force) {
    if (m_bRowsStale) {
        m_rows.ClearRows();
        m_bRowsStale = false;
    } else if (force) {
        m_rows.ClearRows();
    }
    if (!m_rows.IsEmpty() || m_strSql.empty() || m_bFetching) {
        return;
    }
    const RowSource& source = Source();
    CDataAccess* database = source.database ? source.database() : nullptr;
    if (database == nullptr) {
        return;
    }
    // A box over every unit and person (the home panel's picker) reads tens of thousands of rows and works out
    // the initials of each cell: that runs on a worker behind the wait window, with the program's database lent
    // to it while this thread only pumps.
    m_bFetching = true;
    SearchRowSet rows;
    rows.SetColumns(m_rows.Columns());
    const std::string sql = m_strSql;
    auto read = [&rows, &sql](CDataAccess& db) {
        for (std::vector<std::string>& row : ReadCells(db, sql)) {
            rows.AddRow(std::move(row));
        }
    };
    if (source.reader) {
        source.reader(kReadingRows, kWindowDelay, *database, read);
    } else {
        read(*database);
    }
    m_rows = std::move(rows);
    m_bFetching = false;
}

void CEditSearch::ShowDropList() {
    FetchRows(false);
    // The list belongs to the box's window, not to the panel the box sits on: a box near the edge of a
    // small panel (the home panel's picker) would otherwise show its list cut off by that panel.
    QWidget* host = parentWidget() != nullptr ? window() : nullptr;
    if (!m_rows.IsEmpty() && !m_pPopup && host != nullptr) {
        m_nCurrentRow = -1;
        if (m_nListWidth == 0) {
            m_nListWidth = width();
        }
        const QPoint at = mapTo(host, QPoint(0, 0));
        const gdi::Rect box(at.x(), at.y(), at.x() + width(), at.y() + height());
        const gdi::Rect list =
            PlaceDropList(box, m_nListWidth, m_nListHeight, gdi::Rect(0, 0, host->width(), host->height()));
        m_pPopup = new CPopupFrame(host, this);
        m_pPopup->setGeometry(list.left, list.top, list.Width(), list.Height());
        m_pPopup->show();
        SetSiblingsClipStyle(this, true);
        m_pPopup->raise();
    }
    if (m_pPopup) {
        m_pPopup->GetView()->Reload();
    }
}

void CEditSearch::DoSearch() {
    if (!m_pPopup) {
        return;
    }
    if (m_nCurrentRow >= 0) {
        // The chosen text is no typing: it must not filter the list again and move the current row
        // before the chosen row's value is posted.
        const std::string result = m_rows.Cell(m_nCurrentRow, m_nResultColumn);
        m_bTyping = false;
        setText(QString::fromStdString(m_rows.Cell(m_nCurrentRow, m_nDisplayColumn)));
        end(false);
        PostChoice(result);
    }
    // The focus moves on only from the box itself: a box that lost it to another control leaves it there.
    const bool hadFocus = hasFocus();
    CloseDropList();
    if (hadFocus) {
        if (m_pFocusTarget) {
            m_pFocusTarget->setFocus(Qt::TabFocusReason);
        } else {
            focusNextChild();
        }
    }
}

CPopupFrame* CEditSearch::GetDropList() const {
    return m_pPopup.data();
}

void CEditSearch::CloseDropDownWithoutChoice() {
    m_nCurrentRow = -1;
    DoSearch();
}

void CEditSearch::CloseDropList() {
    if (!m_pPopup) {
        return;
    }
    CPopupFrame* popup = m_pPopup.data();
    m_pPopup.clear();
    popup->hide();
    popup->deleteLater();
    SetSiblingsClipStyle(this, false);
}

void CEditSearch::PostChoice(const std::string& value) {
    m_strResult = value;
    ui::PostTextMessage(parentWidget(), kChoiceMessage, static_cast<ui::WPARAM>(ui::ControlId(this)), m_strResult);
}

void CEditSearch::OnTextChanged(const QString& text) {
    ++m_nTextChanges;
    if (!m_bTyping) {
        return;
    }
    m_strFilter = text::CutGbk(text.toStdString(), kMaxFilterText);
    if (!m_strFilter.empty()) {
        ShowDropList();
    } else {
        CloseDropList();
        PostChoice(std::string());
    }
    m_bTyping = false;
}

void CEditSearch::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        m_bTyping = false;
        DoSearch();
        event->accept();
        return;
    }
    m_bTyping = true;
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        if (m_pPopup) {
            if (event->key() == Qt::Key_Up) {
                m_pPopup->GetView()->SelectPrev();
            } else {
                m_pPopup->GetView()->SelectNext();
            }
        }
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditSearch::inputMethodEvent(QInputMethodEvent* event) {
    m_bTyping = true;
    QLineEdit::inputMethodEvent(event);
}

void CEditSearch::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The text is selected for typing over it, unless typing began first (the first letter reads the rows, and
    // the events go on meanwhile): the next letter must not replace the first.
    QTimer::singleShot(0, this, [this, changes = m_nTextChanges]() {
        if (m_nTextChanges == changes) {
            selectAll();
        }
    });
}

void CEditSearch::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A menu of the box's own takes the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    QWidget* now = QApplication::focusWidget();
    if (m_pPopup && now != nullptr && m_pPopup->isAncestorOf(now)) {
        return;
    }
    m_nCurrentRow = -1;
    DoSearch();
}

QRect CEditSearch::DropButtonRect() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return QRect(contents.right() + 1 - kDropButtonWidth, contents.top(), kDropButtonWidth, contents.height());
}

void CEditSearch::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!m_bFrameRefreshed) {
        return;
    }
    gdi::Dc dc(this);
    if (!dc.IsValid()) {
        return;
    }
    const QRect r = DropButtonRect();
    gdi::Rect strip(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    dc.FillSolidRect(strip, 0xFFFFFF);
    strip.OffsetRect(0, -2);
    CFuncImage::DrawBitmapCentered(dc, gdi::LoadBitmap(kDropButtonBitmap), strip);
}

void CEditSearch::mousePressEvent(QMouseEvent* event) {
    if (m_bFrameRefreshed && event->button() == Qt::LeftButton &&
        DropButtonRect().contains(event->position().toPoint())) {
        ShowDropList();
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CEditSearch::mouseMoveEvent(QMouseEvent* event) {
    const bool overButton = m_bFrameRefreshed && DropButtonRect().contains(event->position().toPoint());
    setCursor(overButton ? Qt::ArrowCursor : Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(event);
}
