// A caption drawn by "textoverlay" over a fully transparent canvas of the size the caption
// takes in the mixer. In marquee mode the text scrolls by one step per output frame of the
// graph (move); in static mode it stands still on a frozen canvas.
//
//   marquee: videotestsrc (black, live) -> canvas caps (W x H, N/D) -> alpha 0 -> textoverlay
//   static:  videotestsrc -> caps (1/1) -> alpha 0 -> imagefreeze -> caps (5/1) -> textoverlay
//            -> videorate -> caps (N/D)
#pragma once

#include <QMutex>

#include "Source.h"

class MEDIAFORGE_EXPORT TextSource : public Source {
public:
    TextSource(int id, bool marqueeMode, VexaGstFrameRate frameRate, bool multipleOutput, bool decode);
    ~TextSource() override;

    bool removeGraph(GstElement* pipeline) override;

    void setTextParam(VexaGstTextParam param);
    VexaGstTextParam getTextParam();
    void setMarqueeParam(VexaGstMarqueeParam param);
    VexaGstMarqueeParam getMarqueeParam();
    bool isMarqueeMode() const { return m_marqueeMode; }
    // One scrolling step; the graph calls it once per output frame with its frame rate.
    void move(VexaGstFrameRate& frameRate);

    void updateText(QString text);
    void updateFontDesc(const VexaGstTextParam& param);
    void updateTextColor(unsigned int color);
    void updateOutline(bool outline, unsigned int color);
    void updateHorizontalAlignment(VexaGstTextParam::HORIZONTAL_ALIGNMENT alignment);
    void updateVerticalAlignment(VexaGstTextParam::VERTICAL_ALIGNMENT alignment);
    void setDisplaySize(int width, int height);
    void setTextPosition(int x, int y);

    // The "font-desc" text of a parameter ("Sans  32", "Sans  Bold 32").
    static QString fontDescription(const VexaGstTextParam& param);
    static int horizontalAlignmentValue(int alignment);
    static int verticalAlignmentValue(int alignment);

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* element) override;

private:
    GstElement* m_textOverlay = nullptr;
    bool m_marqueeMode;
    VexaGstFrameRate m_frameRate;
    VexaGstTextParam m_textParam;
    VexaGstMarqueeParam m_marqueeParam;
    int m_step = 0;
    // Held around the marquee writes and around move, which runs on a streaming thread.
    QMutex m_marqueeLock;
};
