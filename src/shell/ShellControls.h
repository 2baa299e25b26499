#pragma once
// The window's controls as a screen reader and a tooltip name them, and the
// keys they leave to the play: decided here once, each front end only sets
// them in its platform's form.
#include "PublisherSettings.h"
#include "shell/Texts.h"
#include "shell/WindowDescription.h"

#include <string_view>

namespace tivaro {

enum class ShellControl { Board, Logo, Start, Kestrova, Instructions };

struct ControlLabels {
    std::string_view Name;
    // Empty: none of its own. Where the platform's screen readers do not
    // read tooltips, the tooltip stands in.
    std::string_view Description;
    // Empty: none (the promotion button's comes from SetKestrovaHint).
    std::string_view Tooltip;
};

constexpr ControlLabels LabelsOf(ShellControl control, const WindowDescription& window)
{
    switch (control) {
    case ShellControl::Board: return {texts::BoardName, texts::BoardNotStarted, {}};
    case ShellControl::Logo: return {texts::LogoName, {}, HomePageAddress};
    case ShellControl::Start:
        return {texts::StartName, window.StartButtonOpensMenu ? texts::StartOpensMenu : texts::StartStartsGame,
                texts::StartGame};
    case ShellControl::Kestrova: return {texts::KestrovaName, texts::KestrovaDescription, {}};
    case ShellControl::Instructions: return {texts::InstructionsName, texts::InstructionsDescription, {}};
    }
    return {};
}

// The menu key and Shift+F10 open the start menu when the start button
// opens one: no control may take them for a menu of its own then.
constexpr bool MenuKeyOpensStartMenu(const WindowDescription& window) { return window.StartButtonOpensMenu; }

} // namespace tivaro
