/*
 * Draws a widget into an image at the snapshot's scale, writes it as a PNG and records the file
 * name once the write has succeeded. Settle runs the event loop for a while so that windows can
 * finish their work first.
 */
#include "Snapshot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <stdexcept>

namespace tradeshell::gallery {

QImage TSnapshot::Render(QWidget& widget) const
{
    // A 104 by 30 widget at scale 2 gives 208 by 60 pixels.
    QImage image(widget.size() * m_scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

void TSnapshot::Save(QWidget& widget, const QString& name) { SaveImage(Render(widget), name); }

void TSnapshot::SaveImage(const QImage& image, const QString& name)
{
    const QString path = m_outDir + FileName(name);
    if (image.isNull() || !image.save(path, "PNG"))
        throw std::runtime_error("cannot write the picture " + path.toStdString());
    m_written << FileName(name);
}

QString TSnapshot::FileName(const QString& name) const
{
    return m_scale == 1 ? name + QStringLiteral(".png") : name + QStringLiteral("@%1x.png").arg(m_scale);
}

void Settle(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // The body runs at least once, even for zero milliseconds.
    do {
        // processEvents does not carry out deleteLater requests when called outside an event loop,
        // so they are sent here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!deadline.hasExpired()) QThread::msleep(5);
    } while (!deadline.hasExpired());
}

} // namespace tradeshell::gallery
