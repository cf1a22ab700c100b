#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QTimer>

namespace wc {

// The animated picture strip of the radio panel (frames 140 x 13): one set of
// pictures while searching, another while a station plays.
class TActivityStrip : public QLabel {
    Q_OBJECT
public:
    enum Pictures { NoPictures, SearchPictures, RadioPictures };

    explicit TActivityStrip(QWidget *parent = nullptr);

    Pictures CurrentPictures() const { return m_pictures; }
    bool Running() const { return m_timer.isActive(); }

    void SetPictures(Pictures pictures);
    void Start();
    void Stop();

private:
    void NextFrame();
    static QList<QPixmap> MakeFrames(Pictures pictures);

    Pictures m_pictures = NoPictures;
    QList<QPixmap> m_frames;
    int m_frame = 0;
    QTimer m_timer;
};

} // namespace wc
