// The link-state lamp: two lights, sending on the left and receiving on the right. A light that
// carries traffic is lit; the others show whether the link is up.
#pragma once

#include <QWidget>

#include <cstdint>

namespace tradeshell::kit {

enum class TLsLight { llNone = 0, llLocal = 1, llRemote = 2, llLocalRemote = 3 };

class TRbLinkState : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Linked READ Linked WRITE SetLinked)
    Q_PROPERTY(tradeshell::kit::TLsLight LsLight READ LsLight WRITE SetLsLight)
    Q_PROPERTY(uint LitColor READ LitColor WRITE SetLitColor)
    Q_PROPERTY(uint LinkedColor READ LinkedColor WRITE SetLinkedColor)
    Q_PROPERTY(uint UnlinkedColor READ UnlinkedColor WRITE SetUnlinkedColor)

public:
    explicit TRbLinkState(QWidget* parent = nullptr);

    bool Linked() const { return m_linked; }
    void SetLinked(bool linked);
    TLsLight LsLight() const { return m_light; }
    void SetLsLight(TLsLight light);

    // Colours (0x00BBGGRR) of a light with traffic, of an idle light on a link that is up, and of
    // an idle light on a link that is down.
    uint32_t LitColor() const { return m_litColor; }
    void SetLitColor(uint32_t color);
    uint32_t LinkedColor() const { return m_linkedColor; }
    void SetLinkedColor(uint32_t color);
    uint32_t UnlinkedColor() const { return m_unlinkedColor; }
    void SetUnlinkedColor(uint32_t color);

    // Where the sending (local) and receiving (remote) lights are drawn.
    QRect LocalLightRect() const;
    QRect RemoteLightRect() const;

    QSize sizeHint() const override { return QSize(24, 12); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_linked = false;
    TLsLight m_light = TLsLight::llNone;
    uint32_t m_litColor = 0x00FF00;      // bright green
    uint32_t m_linkedColor = 0x006000;   // dark green
    uint32_t m_unlinkedColor = 0x0000C0; // red
};

} // namespace tradeshell::kit
