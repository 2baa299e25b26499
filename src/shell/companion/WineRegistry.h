#pragma once
// The reader of Wine's system.reg behind ReadAppPathFromWineRegistry: several
// keys in one pass, over a file given in pieces.
#include "shell/companion/WineRegistrySyntax.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tivaro::companion {

// Reads the default values of a few keys from a Wine machine registry file.
// Between the wanted keys' sections it looks only at lines that start with
// '[' and compares their names without decoding them, so a large file costs
// little more than reading it.
class WineRegistryReader {
public:
    // Full key names under HKEY_LOCAL_MACHINE, matched without regard to ASCII
    // case; no two may be equal that way.
    explicit WineRegistryReader(std::vector<std::string> keys);

    // Reads whole lines from the start of data and returns how many bytes it
    // used. What it leaves (a line not yet complete, or a value continued past
    // the end of data) must start the data of the next call, with more of the
    // file after it. With last set, data is the rest of the file and all of it
    // is used. Throws only std::bad_alloc.
    size_t Feed(std::string_view data, bool last);

    // Once the last piece is in: the default value of keys[k] as
    // ReadAppPathFromWineRegistry gives it.
    std::optional<std::string> Text(size_t k) const;

private:
    size_t MatchHeader(std::string_view data, size_t open, bool last, bool& needMore) const;

    std::vector<std::string> Keys;
    std::vector<std::string> Plain; // each key as a key line spells it plainly
    std::vector<std::optional<std::u16string>> Found;
    size_t InKey;
    bool Started = false;
    bool Done = false;
};

// Gives a whole file to the reader through a buffer of bufferSize bytes,
// grown only when the reader can use none of it (a line or a continued value
// longer than the buffer). read(space) puts up to space.size()
// bytes of the file into space and returns how many, 0 at its end, or a
// negative number on a failed read. False on a failed read or past
// MaxFileRead bytes. Throws only std::bad_alloc.
bool FeedWholeFile(WineRegistryReader& reader, const std::function<std::ptrdiff_t(std::span<char>)>& read,
                   size_t bufferSize);

// Reads a file's bytes at an offset into space: how many, 0 at its end, or a
// negative number on a failed read.
using ReadAt = std::function<std::ptrdiff_t(uint64_t offset, std::span<char> space)>;

// What a WineRegistryReader needs of a large registry file that Wine wrote,
// found without reading the file through: its first line, then the section
// of each key in keys that the file holds, in file order. Wine writes a key
// after its parent and sibling keys in order of their names, compared
// without regard to case; so the key lines can be halved like a sorted list,
// a few dozen small reads for any size. nullopt on a failed read. Throws only
// std::bad_alloc.
std::optional<std::string> SeekKeySections(const ReadAt& read, uint64_t size, std::span<const std::string> keys);

// For each of keys, its default value as WineRegistryReader reads it from the
// whole file at once. Throws only std::bad_alloc.
std::vector<std::optional<std::string>> ReadDefaultTexts(std::string_view systemReg, std::span<const std::string> keys);

} // namespace tivaro::companion
