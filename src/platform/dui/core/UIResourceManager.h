#pragma once
// CResourceManager: the resource index (res.xml: layout and image ids to files) and the language
// table (text ids to texts) with its query callback.
#include <map>
#include <string>
#include <string_view>

#include "platform/dui/core/UIDefs.h"

namespace DuiLib {

struct MarkupNode;

class CResourceManager {
 public:
  static CResourceManager* GetInstance();

  // Loads a resource index: a file under the resource path, or XML text. <Image id path> and
  // <Xml id path> entries, possibly grouped; the first definition of an id wins.
  bool LoadResource(std::string_view pstrXml, std::string_view pstrType = {});
  void ResetResourceMap();
  std::string GetImagePath(std::string_view pstrId) const;  // empty when unknown
  std::string GetXmlPath(std::string_view pstrId) const;

  // Language files (<Text id value> entries) merge into the table: ids already present are
  // overwritten, nothing is cleared.
  bool LoadLanguage(std::string_view pstrXml);
  void SetLanguage(std::string_view pstrLanguage);
  const std::string& GetLanguage() const;
  void SetTextQueryInterface(IQueryControlText* pInterface);
  // The table's text, else the callback's, else the id itself.
  std::string GetText(std::string_view pstrId, std::string_view pstrType = {}) const;
  // Asks the callback again for every id of the table and keeps the texts it gives.
  void ReloadText();
  void ResetTextMap();

  // Frees everything (resource index, texts, callback).
  void Release();

 private:
  CResourceManager() = default;
  bool LoadResourceNodes(const MarkupNode& node);

  std::map<std::string, std::string, std::less<>> m_mImageHashMap;
  std::map<std::string, std::string, std::less<>> m_mXmlHashMap;
  std::map<std::string, std::string, std::less<>> m_mTextResourceHashMap;
  std::string m_sLanguage;
  IQueryControlText* m_pQuerypInterface = nullptr;
};

}  // namespace DuiLib
