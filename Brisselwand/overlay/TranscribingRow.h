#pragma once

#include "overlay/NotchRow.h"

class ElapsedText;
class NotchGeometry;
class OneLineText;
class OverlayClock;
class Shimmer;

// The length of the recording, frozen, left of the camera notch, a caption right of it, and a
// highlight sweeping along a line near the bottom of the band while the text is worked out.
class TranscribingRow : public NotchRow {
    Q_OBJECT

public:
    TranscribingRow(const NotchContent::Transcribing& transcribing, const NotchGeometry& geometry,
                    OverlayClock& clock, QWidget* parent = nullptr);

    void apply(const NotchContent& content) override;

    ElapsedText& elapsed() { return *m_elapsed; }
    OneLineText& caption() { return *m_caption; }
    Shimmer& shimmer() { return *m_shimmer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ElapsedText* m_elapsed;
    OneLineText* m_caption;
    Shimmer* m_shimmer;
    double m_bandHeight;
};
