#include "qt/SnakeMainFrm.h"

#include <QApplication>
#include <QKeyEvent>

namespace tivaro {

SnakeMainFrm::SnakeMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random)
    : TMainFrm(description),
      Snake(*this, description, std::move(random))
{
    Attach(Snake);
    Timer1.setInterval(TickMs);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &SnakeMainFrm::Timer1Timer);
    connect(MainImage, &BoardImage::ratioChanged, this, &SnakeMainFrm::DrawSnakeBoard);
    Snake.FormCreate();
}

void SnakeMainFrm::InstallKeyHook() { QApplication::instance()->installEventFilter(this); }

void SnakeMainFrm::SetTimer1Enabled(bool enabled)
{
    if (enabled)
        Timer1.start();
    else
        Timer1.stop();
}

void SnakeMainFrm::SetSoundOn(bool on)
{
    if (on)
        Sound.SwitchOn();
}

void SnakeMainFrm::PlayCue(const SoundCue& cue) { Sound.Play(cue); }

bool SnakeMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the window first and is then passed on to the
    // focus widget and its parents, each time through this filter: take the
    // window's copy only, as the one message Windows would queue.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    uint32_t virtualKey = 0;
    switch (key->key()) {
    case Qt::Key_Left: virtualKey = static_cast<uint32_t>(ArrowKey::Left); break;
    case Qt::Key_Up: virtualKey = static_cast<uint32_t>(ArrowKey::Up); break;
    case Qt::Key_Right: virtualKey = static_cast<uint32_t>(ArrowKey::Right); break;
    case Qt::Key_Down: virtualKey = static_cast<uint32_t>(ArrowKey::Down); break;
    default: return false;
    }
    Snake.AppMessage((key->modifiers() & Qt::AltModifier) ? WmSysKeyDown : WmKeyDown, virtualKey);
    return false;
}

} // namespace tivaro
