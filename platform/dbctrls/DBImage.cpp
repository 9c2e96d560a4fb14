#include <QCache>
#include <QPainter>

#include "dbctrls/Bitmap.h"
#include "dbctrls/DBCtrls.h"
#include "vcl/Guard.h"

namespace dbctrls {

namespace {

// Pictures decoded so far, by the very bytes they were decoded from (the same questions come
// back for every student), shared by all image controls and bounded in memory. Bytes that are
// no bitmap are not kept: they are read, and reported, each time they show.
QImage keptBitmap(const QByteArray& bytes)
{
    constexpr qsizetype kMaxKeptKiB = 8 * 1024;
    static QCache<QByteArray, QImage> kept(kMaxKeptKiB);
    if (const QImage* image = kept.object(bytes))
        return *image;
    QImage image = loadBitmap(bytes);
    const qsizetype costKiB = (bytes.size() + image.sizeInBytes()) / 1024 + 1;
    if (costKiB <= kMaxKeptKiB / 8)
        kept.insert(bytes, new QImage(image), costKiB);
    return image;
}

}  // namespace

TDBImage::TDBImage(QObject* owner) : QFrame(qobject_cast<QWidget*>(owner)), TControl(this)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setTabStopPolicy(Qt::StrongFocus);
    TControl::setColor(vcl::clWindow);
    m_link.OnDataChange = [this] { loadFromField(); };
}

void TDBImage::setStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void TDBImage::setCenter(bool center)
{
    m_center = center;
    update();
}

void TDBImage::setBorderStyle(vcl::TBorderStyle style)
{
    setFrameStyle(style == vcl::bsNone ? QFrame::NoFrame : (QFrame::WinPanel | QFrame::Sunken));
}

void TDBImage::loadFromField()
{
    if (rebindIfStale())
        return;
    update();
    db::TField* field = m_link.Field();
    if (!field || field->IsNull()) {
        m_picture = QImage();
        m_pictureBytes = QByteArray();
        return;
    }
    const QByteArray bytes = field->AsBytes();
    // The picture of the question before (shared instructions) is not decoded again.
    if (!m_pictureBytes.isNull() && bytes == m_pictureBytes)
        return;
    m_picture = QImage();
    m_pictureBytes = QByteArray();
    // A column that is no bitmap is reported here, in the error box, so that the move that
    // loaded it completes and the other controls of the row still show it.
    vcl::guarded([&] {
        m_picture = keptBitmap(bytes);
        m_pictureBytes = bytes.isNull() ? QByteArray("") : bytes;
    });
}

QRect TDBImage::pictureRect() const
{
    const QRect area = contentsRect();
    if (m_picture.isNull())
        return {};
    if (m_stretch)
        return area;
    QRect place(area.topLeft(), m_picture.size());
    if (m_center)
        place.moveCenter(area.center());
    return place;
}

void TDBImage::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.fillRect(area, vcl::toQColor(Color()));
    if (m_picture.isNull())
        return;
    painter.setClipRect(area);
    painter.drawImage(pictureRect(), m_picture);
}

}  // namespace dbctrls
