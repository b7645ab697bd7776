/*
 * Lets the user edit JPEG settings in a modal dialog and returns them only when OK is accepted.
 * PromptJpegOptionsDialog copies the record into the members, OnInitDialog puts those into the
 * controls, and OnOK checks the controls and takes them back before the record is written. The
 * quality has both a slider and an edit; m_bMovingSlider marks slider moves made by the code, so
 * that they are not written back to the edit.
 */
#include "app/archive/images/CDlgJpegOptions.h"

#include "app/archive/images/ImageTemplates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kQualityMin = 1;
constexpr int kQualityMax = 100;
constexpr int kSmoothingMin = 0;
constexpr int kSmoothingMax = 100;
// Applies to the reset button only; a dialog opened normally shows the quality of the caller's
// record.
constexpr int kResetQuality = 95;

// The up and down arrows beside an edit: each step moves the edit's number within its range.
void MakeSpin(QWidget* place, QLineEdit* buddy, int minimum, int maximum) {
    if (place == nullptr || buddy == nullptr) {
        return;
    }
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The up arrow is added first and so sits on top.
    for (int step : {1, -1}) {
        auto* arrow = new QToolButton(place);
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The edit is the connection's context object, so Qt drops the connection when the edit is
        // destroyed and the captured pointer is not used afterwards.
        QObject::connect(arrow, &QToolButton::clicked, buddy, [buddy, step, minimum, maximum] {
            // Text that is no number counts as 0, so a step up from it gives 1. Results are held
            // in the range: 100 plus 1 stays 100, and 250 minus 1 becomes 100.
            const int value = std::clamp(buddy->text().toInt() + step, minimum, maximum);
            buddy->setText(QString::number(value));
        });
        layout->addWidget(arrow);
    }
}

// A whole number of the text, or nothing.
std::optional<int> Number(const std::string& text) {
    bool ok = false;
    // Spaces around the number are allowed, so " 80 " gives 80. Empty text, "12a" and numbers too
    // large for an int give nothing.
    const int value = QString::fromStdString(text).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

CDlgJpegOptions::CDlgJpegOptions(QWidget* parent) : ui::Dialog(IDD_DLG_JPEG_OPTIONS, parent) {
    RegisterImageTemplates();
}

CDlgJpegOptions::~CDlgJpegOptions() = default;

void CDlgJpegOptions::FromOptions(const JpegOptions& options) {
    m_nQuality = options.quality;
    m_nSmoothing = options.smoothing;
    // Any sampling other than 411 is shown as 422, and ToOptions maps back in the same way, so the
    // record always ends up with one of these two.
    m_strSampling = options.sampling == JpegOptions::kSampling411 ? kSampling411 : kSampling422;
    m_bProgressive = options.progressive;
}

void CDlgJpegOptions::ToOptions(JpegOptions& options) const {
    options.quality = m_nQuality;
    options.smoothing = m_nSmoothing;
    options.sampling = m_strSampling == kSampling411 ? JpegOptions::kSampling411 : JpegOptions::kSampling422;
    options.progressive = m_bProgressive;
}

bool CDlgJpegOptions::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The slider pointer doubles as a mark that the controls are set up. A second run would
    // otherwise add the list entries, arrows and connections again; the values are put in on each
    // run.
    if (QWidget* place = GetDlgItem(IDC_QUALITY_SLIDER); place && !m_pSlider) {
        m_pSlider = new QSlider(Qt::Horizontal, this);
        SubclassDlgItem(IDC_QUALITY_SLIDER, m_pSlider);
        m_pSlider->setRange(kQualityMin, kQualityMax);
        m_pSlider->setTickInterval(10);
        m_pSlider->setTickPosition(QSlider::TicksBelow);
        m_pSlider->setPageStep(10);
        QObject::connect(m_pSlider, &QSlider::valueChanged, this, [this](int value) {
            // Only moves by the user pass here and update the edit; those made by PutValues and
            // OnQualityEditUpdate are ignored.
            if (!m_bMovingSlider) {
                m_nQuality = value;
                SetDlgItemInt(IDC_QUALITY, value);
            }
        });
        MakeSpin(GetDlgItem(IDC_QUALITY_SPIN), GetDlgItemAs<QLineEdit>(IDC_QUALITY), kQualityMin, kQualityMax);
        MakeSpin(GetDlgItem(IDC_SMOOTHING_SPIN), GetDlgItemAs<QLineEdit>(IDC_SMOOTHING), kSmoothingMin, kSmoothingMax);
        if (auto* combo = GetDlgItemAs<QComboBox>(IDC_SAMPLING)) {
            combo->addItem(QString::fromLatin1(kSampling411));
            combo->addItem(QString::fromLatin1(kSampling422));
        }
        if (auto* edit = GetDlgItemAs<QLineEdit>(IDC_QUALITY)) {
            QObject::connect(edit, &QLineEdit::textEdited, this, [this] { OnQualityEditUpdate(); });
        }
        OnCommandId(IDC_RESET, [this] { OnResetOptions(); });
    }
    // Comes after the setup because the sampling names must be in the list before one can be
    // selected, and the slider must have its range.
    PutValues();
    return true;
}

void CDlgJpegOptions::PutValues() {
    SetDlgItemInt(IDC_QUALITY, m_nQuality);
    SetDlgItemInt(IDC_SMOOTHING, m_nSmoothing);
    if (auto* combo = GetDlgItemAs<QComboBox>(IDC_SAMPLING)) {
        combo->setCurrentText(QString::fromStdString(m_strSampling));
    }
    if (auto* box = GetDlgItemAs<QCheckBox>(IDC_PROGRESSIVE)) {
        box->setChecked(m_bProgressive != 0);
    }
    if (auto* box = GetDlgItemAs<QCheckBox>(IDC_DO_NOT_SHOW)) {
        box->setChecked(m_bDoNotShow != 0);
    }
    if (m_pSlider) {
        m_bMovingSlider = true;
        m_pSlider->setValue(m_nQuality);
        m_bMovingSlider = false;
    }
}

bool CDlgJpegOptions::TakeValues() {
    // Both numbers are checked before any member is written here, so a refusal never leaves half
    // of the values taken.
    const auto quality = Number(GetDlgItemText(IDC_QUALITY));
    if (!quality || *quality < kQualityMin || *quality > kQualityMax) {
        ui::MessageBox("请输入1到100之间的整数！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    const auto smoothing = Number(GetDlgItemText(IDC_SMOOTHING));
    if (!smoothing || *smoothing < kSmoothingMin || *smoothing > kSmoothingMax) {
        ui::MessageBox("请输入0到100之间的整数！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    m_nQuality = *quality;
    m_nSmoothing = *smoothing;
    if (auto* combo = GetDlgItemAs<QComboBox>(IDC_SAMPLING)) {
        m_strSampling = combo->currentText().toStdString();
    }
    if (auto* box = GetDlgItemAs<QCheckBox>(IDC_PROGRESSIVE)) {
        m_bProgressive = box->isChecked() ? 1 : 0;
    }
    if (auto* box = GetDlgItemAs<QCheckBox>(IDC_DO_NOT_SHOW)) {
        m_bDoNotShow = box->isChecked() ? 1 : 0;
    }
    return true;
}

void CDlgJpegOptions::OnQualityEditUpdate() {
    const auto value = Number(GetDlgItemText(IDC_QUALITY));
    if (value && m_pSlider) {
        // The typed number is kept as it is, while the slider limits itself to its range. Typing
        // 250 moves the slider to 100, and the flag keeps that 100 from replacing the text being
        // typed. TakeValues refuses 250 later, on OK.
        m_nQuality = *value;
        m_bMovingSlider = true;
        m_pSlider->setValue(*value);
        m_bMovingSlider = false;
    }
}

void CDlgJpegOptions::OnResetOptions() {
    m_nSmoothing = 0;
    m_nQuality = kResetQuality;
    m_bProgressive = 0;
    m_strSampling = kSampling411;
    // Only the dialog changes here; the caller's record keeps its values until OK.
    PutValues();
}

void CDlgJpegOptions::OnOK() {
    // When a value is refused the base class is not called, so the dialog stays open for
    // correction.
    if (TakeValues()) {
        ui::Dialog::OnOK();
    }
}

bool PromptJpegOptionsDialog(JpegOptions& options, bool& doNotShowAgain) {
    CDlgJpegOptions dialog;
    // Must come before DoModal, since the controls are filled from the members as the dialog
    // opens.
    dialog.FromOptions(options);
    if (dialog.DoModal() != ui::IDOK) {
        // On cancel neither the options nor doNotShowAgain is touched.
        return false;
    }
    dialog.ToOptions(options);
    doNotShowAgain = dialog.m_bDoNotShow != 0;
    return true;
}
