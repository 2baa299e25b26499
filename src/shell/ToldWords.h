#pragma once
// When words reach a screen reader. A reader speaks every update it hears, so
// words it has heard are told again only where that tells the player
// something; both games and both front ends keep to this:
// - the board's description: when its words change (ShellPlay::DescribeBoard),
//   which spares the snake's eight redraws a second; a deal of blocks is told
//   even in the same words, as the answer to the player's F2;
// - the focused cell's name: with its focus, then only when it changes;
// - an announcement: always, as the answer to a key. Where the system carries
//   no announcements (MSAA alone, as under Wine), the focused cell's name is
//   told again with each one, so that a key at an edge is not met by silence.
#include <string>
#include <string_view>

namespace tivaro {

// The last words of one kind told.
class ToldWords {
public:
    // True, and the words counted as told, when they differ from the last.
    bool AreNew(std::string_view words)
    {
        if (words == Last)
            return false;
        Last.assign(words);
        return true;
    }
    // Told some other way: a focus event speaks the cell's name itself.
    void Told(std::string_view words) { Last.assign(words); }
    void Forget() { Last.clear(); }

private:
    std::string Last;
};

} // namespace tivaro
