// The plain reading that WineRegistryReader must agree with: every line of
// the file read, every key name decoded.
#include "WineRegistryEveryLine.h"

#include "shell/companion/Text.h"
#include "shell/companion/WineRegistrySyntax.h"

#include <cstdint>

namespace tivaro::companion {

using namespace wine;

std::vector<std::optional<std::string>> ReadDefaultTextsEveryLine(std::string_view systemReg,
                                                                  std::span<const std::string> keys)
{
    std::vector<std::optional<std::string>> texts(keys.size());
    Lines lines(systemReg, 0, true);
    const auto first = lines.Next();
    if (!first || *first != RegistryHeader)
        return texts;

    std::vector<std::optional<std::u16string>> found(keys.size());
    constexpr size_t NoKey = SIZE_MAX;
    size_t inKey = NoKey;
    while (const auto next = lines.Next()) {
        std::string_view line = *next;
        size_t pos = 0;
        SkipSpaces(line, pos);
        line.remove_prefix(pos);
        if (line.empty())
            continue;
        if (line[0] == '[') {
            size_t at = 1;
            const auto name = ParseEscaped(line, at, ']');
            inKey = NoKey;
            if (name) {
                const std::string utf8 = Utf16ToUtf8(*name);
                for (size_t k = 0; k < keys.size() && inKey == NoKey; ++k)
                    if (EqualsIgnoringAsciiCase(utf8, keys[k]))
                        inKey = k;
            }
        } else if (inKey != NoKey && (line[0] == '@' || line[0] == '"')) {
            // Values of other keys are skipped unread; their continuation
            // lines start with hex digits, which no branch here takes.
            const auto value = ParseValue(line, lines);
            if (value && value->IsDefault)
                found[inKey] = value->Text;
        }
    }
    for (size_t k = 0; k < keys.size(); ++k)
        texts[k] = TextOf(found[k]);
    return texts;
}

} // namespace tivaro::companion
