#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/attr_host.h"
#include "frame/json_paths.h"
#include "frame/life_cycle.h"

// Designed data (levels, difficulty, probabilities) shipped as JSON texts, read once and turned into typed rows on
// demand. With the start scene's `useStreaming` and `useDebug` both on, edited copies under "Temp/" in the data folder
// win over the shipped texts.
namespace zembrel::frame {

// Table texts by name, parsed once per run. A table is the text's "data" object, or the whole object without one.
class DataUtils {
 public:
  // Null when neither the override "Temp/TextData/<name>.json" nor the shipped text has any; that is not cached.
  static const Json* GetJObjectByDesignedJson(const std::string& jsonName, bool alwaysNew = false);
  static void ClearCache();

  // The text of a debug override in the data folder, when overrides are on and the file has any. A name that would
  // climb out of its folder ("..", a leading "/") is refused with a warning.
  static std::optional<std::string> ReadOverride(const std::string& relativePath);
  static bool OverridesOn();
  // The shipped text of a resource of that type and name, if there is one.
  static std::optional<std::string> ShippedText(std::string_view type, std::string_view name);
};

// The member of that id when it is an object; null otherwise.
const Json* RowObject(const Json* table, const std::string& id);
// The ids of the table's members in order; with a condition, of the object members that it accepts.
std::vector<std::string> TableIds(const Json* table,
                                  const std::function<bool(const std::string&, const Json&)>& condition,
                                  bool onlyFirst = false);

// A row: an attribute host whose elements are the row's columns, filled from the members of the same names.
class DataEntity : public AttrHost {
 public:
  std::shared_ptr<Elm_<std::string>> Id;

 protected:
  // A row type lists its own columns, then calls this, so that the id comes last.
  void DescribeElements(ElementFields& f) override { f.Add(ELEMENT(Id)); }
  void SetMetadata() override {}
  void InitAttr() override {}
  void AfterAttrInited() override {}
  void WhenAssignJTokenToElement(const std::string& elName, const Json& jToken, Element& element) override {
    AssignJTokenToEachElement(elName, jToken, element);
  }

  virtual void AssignJTokenToEachElement(const std::string& elName, const Json& jToken, Element& element) = 0;
  virtual void AfterLoadFromJObj() = 0;
  void DefaultAssignJTokenToElement(const std::string& elName, const Json& jToken, Element& element) {
    AttrHost::WhenAssignJTokenToElement(elName, jToken, element);
  }

 private:
  template <class T, class R>
  friend class Data;
};

// A row with a display name and description that the row type computes.
class DataShown : public DataEntity {
 public:
  std::shared_ptr<Elm_Compute<std::string>> ComputeName;
  std::shared_ptr<Elm_Compute<std::string>> ComputeDesc;

 protected:
  void DescribeElements(ElementFields& f) override {
    f.Add(ELEMENT(ComputeName)).Add(ELEMENT(ComputeDesc));
    DataEntity::DescribeElements(f);
  }
};

// The service of one table, `T`, whose rows are `R`s. Rows are built on first fetch and kept until `ClearCache` or the
// service's next refresh. An id that the table lacks gives a row with its defaults.
template <class T, class R>
class Data : public Singleton<T> {
 public:
  static constexpr const char* Id = "Id";

  int GetDataSize() const { return static_cast<int>(TableIds(Table(), nullptr).size()); }
  std::shared_ptr<R> FetchById(const std::string& id) {
    if (const auto cached = data.find(id); cached != data.end()) return cached->second;
    auto row = std::make_shared<R>();
    row->Id = std::make_shared<Elm_<std::string>>();
    row->TryInit();
    row->Id->SetVal(id);
    if (const Json* member = RowObject(Table(), id)) row->LoadFromJObject(*member);
    static_cast<DataEntity&>(*row).AfterLoadFromJObj();
    data[id] = row;
    return row;
  }
  // Null outside the table.
  std::shared_ptr<R> FetchByIdx(int idx) {
    const std::vector<std::string> ids = FetchRangeId(idx, 1);
    return ids.empty() || idx < 0 ? nullptr : FetchById(ids.front());
  }
  std::shared_ptr<R> FetchSingleton() {
    const std::vector<std::string> first = FetchRangeId(0, 1);
    return first.empty() ? nullptr : FetchById(first.front());
  }
  // The rows whose ids contain the text, in the text's order; all of them for the empty text.
  std::vector<std::shared_ptr<R>> FetchSome(const std::string& idContains = "") {
    return Rows(FetchSomeId(idContains));
  }
  std::vector<std::string> FetchSomeId(const std::string& idContains = "") const {
    return Ids([&](const std::string& id, const Json&) { return id.find(idContains) != std::string::npos; });
  }
  std::vector<std::shared_ptr<R>> FetchRange(int firstIdx, int len) { return Rows(FetchRangeId(firstIdx, len)); }
  std::vector<std::string> FetchRangeId(int firstIdx, int len) const {
    const std::vector<std::string> all = TableIds(Table(), nullptr);
    const std::size_t first = std::min(static_cast<std::size_t>(std::max(firstIdx, 0)), all.size());
    const std::size_t end = len <= 0 ? first : std::min(first + static_cast<std::size_t>(len), all.size());
    return {all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + static_cast<std::ptrdiff_t>(end)};
  }
  std::vector<std::string> FetchIdsByCondition(
      bool onlyFirst, const std::function<bool(const std::string&, const Json&)>& condition) const {
    return Ids(condition, onlyFirst);
  }
  std::vector<std::shared_ptr<R>> FetchByCondition(
      bool onlyFirst, const std::function<bool(const std::string&, const Json&)>& condition) {
    return Rows(Ids(condition, onlyFirst));
  }
  void ClearCache() { data.clear(); }

 protected:
  virtual std::string RelatedJsonName() const { return ""; }
  void Init() override {}
  void RefreshSingleton() override { data.clear(); }

 private:
  const Json* Table() const { return DataUtils::GetJObjectByDesignedJson(RelatedJsonName()); }
  std::vector<std::string> Ids(const std::function<bool(const std::string&, const Json&)>& condition,
                               bool onlyFirst = false) const {
    return TableIds(Table(), condition, onlyFirst);
  }
  std::vector<std::shared_ptr<R>> Rows(const std::vector<std::string>& ids) {
    std::vector<std::shared_ptr<R>> rows;
    for (const std::string& id : ids) rows.push_back(FetchById(id));
    return rows;
  }

  std::map<std::string, std::shared_ptr<R>, std::less<>> data;
};

// Folders of whole data files, one level a file.
template <class T>
class DataFreeStyle : public Singleton<T> {
 public:
  // The override folder "Temp/<logicDirPath>" when overrides are on and it exists, leaving out "meta" and "manifest"
  // files; otherwise the shipped folder's files.
  static std::vector<std::string> GetDataFileNamesUnder(const std::string& logicDirPath);
  static std::optional<std::string> GetDataFileText(const std::string& logicDirPath, const std::string& fileName);

 protected:
  void Init() override {}
  void RefreshSingleton() override {}
};

std::vector<std::string> DataFileNamesUnder(const std::string& logicDirPath);
std::optional<std::string> DataFileText(const std::string& logicDirPath, const std::string& fileName);

template <class T>
std::vector<std::string> DataFreeStyle<T>::GetDataFileNamesUnder(const std::string& logicDirPath) {
  return DataFileNamesUnder(logicDirPath);
}
template <class T>
std::optional<std::string> DataFreeStyle<T>::GetDataFileText(const std::string& logicDirPath,
                                                             const std::string& fileName) {
  return DataFileText(logicDirPath, fileName);
}

// The toolkit's reference table: rows with a text `type` and an int `weight`.
class DataEntityExample : public HostType<DataEntityExample, DataEntity> {
 public:
  std::shared_ptr<Elm<std::string>> type;
  std::shared_ptr<Elm<int>> weight;

 protected:
  void DescribeElements(ElementFields& f) override {
    f.Add(ELEMENT(type)).Add(ELEMENT(weight));
    DataEntity::DescribeElements(f);
  }
  void AssignJTokenToEachElement(const std::string& elName, const Json& jToken, Element& element) override {
    DefaultAssignJTokenToElement(elName, jToken, element);
  }
  void AfterLoadFromJObj() override {}
};

class DataExample : public Data<DataExample, DataEntityExample> {
 protected:
  std::string RelatedJsonName() const override { return "Examples"; }
};

}  // namespace zembrel::frame
