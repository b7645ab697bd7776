#pragma once

#include "common/image/JpegOptions.h"
#include "platform/ui/Dialog.h"

#include <string>

class QSlider;
class QWidget;

// "JPEG 压缩选项": quality (slider and edit, 1 to 100), chroma sampling, smoothing (0 to 100), progressive
// scans, "do not show again", and a button that puts the settings back.
class CDlgJpegOptions : public ui::Dialog {
public:
    enum : int {
        IDC_QUALITY_SLIDER = 1002,
        IDC_SAMPLING = 1008,
        IDC_QUALITY = 1161,
        IDC_SMOOTHING = 1162,
        IDC_QUALITY_SPIN = 1163,
        IDC_PROGRESSIVE = 1164,
        IDC_SMOOTHING_SPIN = 1165,
        IDC_RESET = 1166,
        IDC_DO_NOT_SHOW = 1175,
    };
    static constexpr const char* kSampling411 = "YUV_411";
    static constexpr const char* kSampling422 = "YUV_422";

    explicit CDlgJpegOptions(QWidget* parent = nullptr);
    ~CDlgJpegOptions() override;

    // The dialog's data; the caller fills it before and reads it after.
    int m_nQuality = 0;
    int m_nSmoothing = 0;
    std::string m_strSampling;
    int m_bProgressive = 0;
    int m_bDoNotShow = 0;

    // Fills the dialog from the record, and the record from the dialog after OK.
    void FromOptions(const JpegOptions& options);
    void ToOptions(JpegOptions& options) const;

    void OnResetOptions();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Values into the controls, or back with the range checks; false (after the message) when a value is
    // out of its range.
    void PutValues();
    bool TakeValues();
    void OnQualityEditUpdate();

    QSlider* m_pSlider = nullptr;
    bool m_bMovingSlider = false;
};

// The options dialog as the image class asks for it.
bool PromptJpegOptionsDialog(JpegOptions& options, bool& doNotShowAgain);
