/*
 * Splits file filter strings into label and pattern pairs, and turns a typed name into a full
 * path.
 */
#include "ui/FileDialog.h"

namespace ui {

std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < filter.size()) {
    const size_t bar = filter.find('|', start);
    const size_t end = bar == std::string::npos ? filter.size() : bar;
    parts.push_back(filter.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> out;
  // "Text|*.txt|All|*.*" gives two pairs. A last part without a partner is dropped, as is a pair
  // with an empty label.
  for (size_t i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].empty())
      out.emplace_back(parts[i], parts[i + 1]);
  return out;
}

std::string ResolveChosenPath(const std::string& typed, const std::string& folder,
                              const std::string& defaultExtension) {
  std::string path = typed;
  if (!path.empty() && path.front() != '/' && !folder.empty())
    path = (folder.back() == '/' ? folder : folder + "/") + path;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last path part is searched for a dot, so "/a.b/report" with extension "txt" becomes
  // "/a.b/report.txt". A path ending in a slash has no name and gains nothing.
  if (!name.empty() && !defaultExtension.empty() && name.find('.') == std::string::npos)
    path += "." + defaultExtension;
  return path;
}

} // namespace ui
