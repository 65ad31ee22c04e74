/*
 * Keeps XML template and style files by full name and turns a template into a prototype object
 * tree on demand. Adding a file records its path or text without parsing it; parsing waits for the
 * first call of Root. Prototype looks the name up, reads the style files added since the last
 * build, has TemplateBuilder build the tree and stores it. The builder may call Prototype again
 * for a template that a field refers to, so builds nest, and the expanding list tells when the
 * outermost has ended. Entries must keep their addresses, since styles, constants and scopes point
 * at them.
 */
#include "engine/scene/templates.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/shared.h"
#include "engine/scene/template_builder.h"
#include "engine/scene/template_library.h"

namespace zembrel {

pugi::xml_node TemplateFile::Root() {
  if (document) return document->document_element();
  if (!text) {
    const std::ifstream stream(path, std::ios::binary);
    if (!stream) throw DataError(path.string(), 1, "the file cannot be read");
    text = (std::ostringstream() << stream.rdbuf()).str();
  }
  // Held locally until the depth check passes, so a refused file leaves the document unset and the
  // next call parses again. The text is set by now, which FailAt needs to count lines; it outlives
  // Close, so parsing again does not go back to the disk.
  auto parsed = std::make_unique<pugi::xml_document>();
  const auto result = parsed->load_buffer(text->data(), text->size());
  if (!result) FailAt(result.offset, result.description());
  RequireShallow(*parsed);
  document = std::move(parsed);
  return document->document_element();
}

// Walked without recursion, since the depth is what is in doubt.
void TemplateFile::RequireShallow(pugi::xml_node top) const {
  // The document node is depth 0 and the root element depth 1, so a node at depth 65 is refused.
  // For a root that holds b and c, depth is 1 at the root, 2 at b and c, then climbs to 0, where
  // the walk ends.
  pugi::xml_node node = top;
  for (int depth = 0;;) {
    if (const pugi::xml_node child = node.first_child()) {
      node = child;
      if (++depth > kDeepestElement) Fail(node, fmt::format("elements nest deeper than {} here", kDeepestElement));
      continue;
    }
    while (depth > 0 && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (depth == 0) return;
    node = node.next_sibling();
  }
}

void TemplateFile::Fail(pugi::xml_node where, const std::string& problem) const {
  FailAt(where.offset_debug(), problem);
}

void TemplateFile::FailAt(std::ptrdiff_t offset, const std::string& problem) const {
  throw DataError(path.string(), LineAt(offset), problem);
}

std::string TemplateFile::Where(pugi::xml_node node) const {
  return fmt::format("{}:{}", path.string(), LineAt(node.offset_debug()));
}

int TemplateFile::LineAt(std::ptrdiff_t offset) const {
  if (!text) return 1;
  const auto before = std::string_view(*text).substr(0, std::max<std::ptrdiff_t>(offset, 0));
  return 1 + static_cast<int>(std::ranges::count(before, '\n'));
}

void Templates::Library::Add(const std::string& name, TemplateFile file) {
  const bool isStyles = name.ends_with(".styles");
  const std::string fullName = QualifiedName(file.Scope(), name);
  auto& sameKind = isStyles ? styleFiles : files;
  if (const auto other = sameKind.find(fullName); other != sameKind.end()) {
    throw InvalidArgument(fmt::format("Two template files are named {}.xml in {}: {} and {}", name,
                                      file.Scope().empty() ? "the host's scope" : "scope " + file.Scope(),
                                      other->second.Path().string(), file.Path().string()));
  }
  // Map nodes do not move when others are added, so the pointer queued below stays valid, as do
  // the copies that styles and constants keep of it.
  const auto entry = sameKind.emplace(fullName, std::move(file)).first;
  if (isStyles) unreadStyleFiles.push_back(&entry->second);
}

void Templates::Library::ReadNewStyleFiles() {
  // The list is emptied as it is taken, so calling this before each build does not define a file's
  // names twice.
  for (TemplateFile* file : std::exchange(unreadStyleFiles, {})) {
    for (const pugi::xml_node node : file->Root().children()) {
      const std::string_view kind = node.name();
      const std::string name = node.attribute("name").value();
      if ((kind != "Const" && kind != "Style") || name.empty()) file->Fail(node, "expected a named Const or Style");
      const std::string fullName = QualifiedName(file->Scope(), name);
      std::string first;
      if (kind == "Const") {
        // An existing entry is left as it was, so it still tells where the name was first defined.
        // The value is kept as written: a dollar sign in it is not substituted later.
        const auto [entry, added] = constants.try_emplace(fullName, node.attribute("value").value(), file, node);
        if (!added) first = entry->second.file->Where(entry->second.node);
      } else {
        const auto [entry, added] = styles.try_emplace(fullName, Style{file, node});
        if (!added) first = entry->second.file->Where(entry->second.node);
      }
      if (!first.empty()) file->Fail(node, fmt::format("'{}' is defined twice in one scope; first at {}", name, first));
    }
  }
}

Templates::Templates() : library(std::make_unique<Library>()) {}

Templates::~Templates() = default;

namespace {

constexpr auto kScopeFile = "scope.txt";

// The scope that a folder's `scope.txt` names, if it has one.
std::optional<std::string> ScopeOfFolder(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kScopeFile;
  if (!std::filesystem::exists(file)) return std::nullopt;
  std::ifstream stream(file);
  std::string scope;
  stream >> scope;
  RequireScopeName(scope);
  return scope;
}

}  // namespace

void Templates::AddFolder(const std::filesystem::path& folder, std::string_view scope) {
  if (!scope.empty()) RequireScopeName(scope);
  for (auto entry = std::filesystem::recursive_directory_iterator(folder);
       entry != std::filesystem::recursive_directory_iterator(); ++entry) {
    if (scope.empty() && entry->is_directory()) {
      if (const std::optional<std::string> folderScope = ScopeOfFolder(entry->path())) {
        // Without this the walk would go on into the folder and add its files a second time, in
        // the host's scope.
        entry.disable_recursion_pending();
        AddFolder(entry->path(), *folderScope);
      }
    } else if (entry->path().extension() == ".xml") {
      library->Add(entry->path().stem(), TemplateFile(entry->path(), std::string(scope)));
    }
  }
}

void Templates::AddText(const std::string& name, std::string xml, std::string_view scope) {
  if (!scope.empty()) RequireScopeName(scope);
  library->Add(name, TemplateFile(name + ".xml", std::string(scope), std::move(xml)));
}

bool Templates::Has(std::string_view name, std::string_view scope) const { return Find(name, scope).has_value(); }

std::optional<std::string> Templates::Find(std::string_view name, std::string_view scope) const {
  return Library::Find(library->files, scope, name);
}

std::vector<std::string> Templates::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, file] : library->files) names.push_back(name);
  return names;
}

std::optional<std::string> Templates::NameOfFile(const std::filesystem::path& file) const {
  const std::filesystem::path wanted = file.lexically_normal();
  // How many of the last parts of a file's path are those of `wanted`.
  const auto sharedTail = [&](const std::filesystem::path& path) {
    std::ptrdiff_t shared = 0;
    // Compares from the file name backwards: ui/PanelGame.xml shares 2 parts with
    // data/ui/PanelGame.xml, but 1 with data/hud/PanelGame.xml.
    for (auto a = wanted.end(), b = path.end(); a != wanted.begin() && b != path.begin() && *--a == *--b;) ++shared;
    return shared;
  };
  std::optional<std::string> best;
  std::ptrdiff_t bestShared = 0;
  const std::string stem = wanted.stem().string();
  for (const auto& [name, added] : library->files) {
    if (SplitQualifiedName(name).name != stem) continue;
    if (const auto shared = sharedTail(added.Path()); shared > bestShared) {
      best = name;
      bestShared = shared;
    }
  }
  return best;
}

Ref<Object> Templates::Prototype(std::string_view name, std::string_view scope) {
  const std::optional<std::string> fullName = Find(name, scope);
  if (!fullName) {
    throw KeyNotFound(scope.empty()
                          ? fmt::format("There is no template named '{}'", name)
                          : fmt::format("There is no template named '{}' in scope {} or the host's", name, scope));
  }
  if (const auto built = library->prototypes.find(*fullName); built != library->prototypes.end() && built->second) {
    return built->second;
  }
  library->ReadNewStyleFiles();
  const Ref<Object> prototype = TemplateBuilder(*this).Build(*fullName);
  // A nested build ends with the outer template's name still in the list. Closing the files then
  // would free nodes that the outer builder has yet to read. Style files are left open, because
  // the styles map holds nodes of theirs.
  if (library->expanding.empty()) {
    for (auto& [fileName, file] : library->files) file.Close();
  }
  return library->prototypes[*fullName] = prototype;
}

void Templates::ForgetPrototypes(std::string_view scope) {
  // The dot keeps scope "older" from also matching a name such as "olders.Panel".
  const std::string prefix = std::string(scope) + ".";
  std::erase_if(library->prototypes, [&](auto& entry) {
    if (!entry.first.starts_with(prefix)) return false;
    if (entry.second) entry.second->DestroyNow();
    return true;
  });
}

Ref<Object> Instantiate(std::string_view templateName, Ref<Object> parent, std::string_view scope) {
  return Shared<Templates>().Prototype(templateName, scope)->Clone(parent);
}

}  // namespace zembrel
