#pragma once
// TivaroSnake's window in Qt: the shell with the snake game, stepped by a
// timer and turned with the arrow keys.
#include "qt/MainFrm.h"
#include "qt/PulseSound.h"
#include "snake/SnakePlay.h"

#include <QTimer>

#include <memory>

namespace tivaro {

class SnakeMainFrm : public TMainFrm, public SnakeView {
    Q_OBJECT
public:
    static constexpr int TickMs = SnakePlay::TickMs;

    // random: the game's source; a clock-seeded one when null.
    explicit SnakeMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random = nullptr);

    const SnakeGame& Game() const { return Snake.Game; }
    SnakeGame& Game() { return Snake.Game; }

    QTimer Timer1;
    QString BaseCaption() const { return Text(Snake.BaseCaption); }

    void DrawSnakeBoard() { Snake.DrawSnakeBoard(); }

public slots:
    void Timer1Timer() { Snake.Timer1Timer(); }

protected:
    // The application-wide key hook: sees every key press once, whichever
    // window has the focus, and never consumes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

    void InstallKeyHook() override;
    void SetCaption(std::string_view caption) override { setWindowTitle(Text(caption)); }
    bool Timer1Enabled() const override { return Timer1.isActive(); }
    void SetTimer1Enabled(bool enabled) override;
    void SetSoundOn(bool on) override;
    void PlayCue(const SoundCue& cue) override;

private:
    SoundDevice<PulseSound> Sound;
    SnakePlay Snake;
};

} // namespace tivaro
