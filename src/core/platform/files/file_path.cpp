#include "platform/files/file_path.hpp"

#include <algorithm>
#include <string_view>

namespace sorvin::FilePath {

namespace {

// Whether a path is standard as it is: no empty name, "." or "..", and no "/" at its end. Most are
// (a folder's path and a name in it), and walks and choosers ask for thousands at once.
bool isStandard(const std::string& path) {
    if (path == "/") return true;
    for (std::size_t start = path.starts_with('/') ? 1 : 0;;) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name(path.data() + start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

} // namespace

std::filesystem::path standardized(const std::filesystem::path& path) {
    if (isStandard(path.native())) return path;
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    if (error) return standardized(path);
    return standardized(canonical);
}

bool isInside(const std::filesystem::path& file, const std::filesystem::path& root) {
    return isInsideStandard(standardized(file).native(), standardized(root).native());
}

bool isInsideStandard(std::string_view file, std::string_view root) {
    // An empty root stands for the root folder.
    const std::size_t after = root.empty() || root.back() == '/' ? std::max<std::size_t>(root.size(), 1) : root.size() + 1;
    return file.size() > after && file.starts_with(root) && file[after - 1] == '/';
}

} // namespace sorvin::FilePath
