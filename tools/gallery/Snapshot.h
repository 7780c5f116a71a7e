// Renders widgets offscreen into images at the run's scale and saves them as PNG files named
// name.png (scale 1) or name@2x.png (scale 2).
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace tradeshell::gallery {

class TSnapshot {
public:
    TSnapshot(QString outDir, int scale) : m_outDir(std::move(outDir)), m_scale(scale) {}

    int Scale() const { return m_scale; }

    // The widget and its children as they paint now, at devicePixelRatio Scale().
    QImage Render(QWidget& widget) const;
    // Throws std::runtime_error when the file cannot be written.
    void Save(QWidget& widget, const QString& name);
    void SaveImage(const QImage& image, const QString& name);

    QString FileName(const QString& name) const;
    const QStringList& Written() const { return m_written; }

private:
    QString m_outDir;
    int m_scale;
    QStringList m_written;
};

// Lets posted events, timers due and deferred deletes run for about the given time.
void Settle(int milliseconds = 0);

} // namespace tradeshell::gallery
