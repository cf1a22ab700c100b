// taglib_scan FOLDER|FILE...: the yardstick `wavecatchery-cli scan` is held
// against: a small TagLib program that prints the same fields of every MP3
// file (folders read recursively), one tab-separated line each. Only the
// benchmarks use it.

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

bool IsMp3Name(const fs::path &path)
{
    std::string extension = path.extension().string();
    std::transform(
        extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".mp3";
}

bool PrintSong(const std::string &path)
{
    const TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (ref.isNull() || !ref.tag() || !ref.audioProperties()) {
        std::fprintf(stderr, "taglib_scan: %s: not read\n", path.c_str());
        return false;
    }
    const TagLib::Tag &tag = *ref.tag();
    const TagLib::AudioProperties &audio = *ref.audioProperties();
    std::printf("%s\t%s\t%s\t%s\t%.3f\t%d\t%d\n", path.c_str(), tag.artist().toCString(true),
        tag.title().toCString(true), tag.album().toCString(true), audio.lengthInMilliseconds() / 1000.0,
        audio.bitrate(), audio.sampleRate());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    bool allRead = true;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!fs::is_directory(argv[i], error)) {
            allRead = PrintSong(argv[i]) && allRead;
            continue;
        }
        for (fs::recursive_directory_iterator it(argv[i], error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error) && IsMp3Name(it->path()))
                allRead = PrintSong(it->path().string()) && allRead;
        }
    }
    return allRead ? 0 : 1;
}
