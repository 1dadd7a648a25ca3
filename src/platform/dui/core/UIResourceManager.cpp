#include "platform/dui/core/UIResourceManager.h"

#include "platform/dui/core/UIMarkup.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {
namespace {

std::optional<MarkupNode> Load(std::string_view xml, std::string* error) {
  if (LooksLikeMarkup(xml)) return ParseMarkup(xml, error);
  return LoadMarkupFile(ResourceFile(xml), error);
}

}  // namespace

CResourceManager* CResourceManager::GetInstance() {
  static CResourceManager instance;
  return &instance;
}

bool CResourceManager::LoadResource(std::string_view pstrXml, std::string_view) {
  std::string error;
  const auto root = Load(pstrXml, &error);
  if (!root) {
    os::TraceF("dui: resource index: %s", error.c_str());
    return false;
  }
  return LoadResourceNodes(*root);
}

bool CResourceManager::LoadResourceNodes(const MarkupNode& node) {
  for (const MarkupNode& child : node.children) {
    if (!child.children.empty()) {
      LoadResourceNodes(child);
      continue;
    }
    const auto id = child.Attribute("id");
    const auto path = child.Attribute("path");
    if (!id || !path) continue;
    if (EqualsAsciiNoCase(child.name, "Image"))
      m_mImageHashMap.emplace(std::string(*id), std::string(*path));
    else if (EqualsAsciiNoCase(child.name, "Xml"))
      m_mXmlHashMap.emplace(std::string(*id), std::string(*path));
  }
  return true;
}

void CResourceManager::ResetResourceMap() {
  m_mImageHashMap.clear();
  m_mXmlHashMap.clear();
}

std::string CResourceManager::GetImagePath(std::string_view pstrId) const {
  const auto it = m_mImageHashMap.find(pstrId);
  return it == m_mImageHashMap.end() ? std::string() : it->second;
}

std::string CResourceManager::GetXmlPath(std::string_view pstrId) const {
  const auto it = m_mXmlHashMap.find(pstrId);
  return it == m_mXmlHashMap.end() ? std::string() : it->second;
}

bool CResourceManager::LoadLanguage(std::string_view pstrXml) {
  if (pstrXml.empty()) return false;
  std::string error;
  const auto root = Load(pstrXml, &error);
  if (!root) {
    os::TraceF("dui: language file: %s", error.c_str());
    return false;
  }
  for (const MarkupNode& child : root->children) {
    if (!EqualsAsciiNoCase(child.name, "Text")) continue;
    const auto id = child.Attribute("id");
    const auto value = child.Attribute("value");
    if (!id || !value) continue;
    m_mTextResourceHashMap[std::string(*id)] = std::string(*value);
  }
  return true;
}

void CResourceManager::SetLanguage(std::string_view pstrLanguage) {
  m_sLanguage = pstrLanguage;
}

const std::string& CResourceManager::GetLanguage() const {
  return m_sLanguage;
}

void CResourceManager::SetTextQueryInterface(IQueryControlText* pInterface) {
  m_pQuerypInterface = pInterface;
}

std::string CResourceManager::GetText(std::string_view pstrId, std::string_view pstrType) const {
  if (const auto it = m_mTextResourceHashMap.find(pstrId); it != m_mTextResourceHashMap.end())
    return it->second;
  if (m_pQuerypInterface != nullptr) {
    if (auto text = m_pQuerypInterface->QueryControlText(pstrId, pstrType); text && !text->empty())
      return *text;
  }
  return std::string(pstrId);
}

void CResourceManager::ReloadText() {
  if (m_pQuerypInterface == nullptr) return;
  for (auto& [id, text] : m_mTextResourceHashMap) {
    if (auto answer = m_pQuerypInterface->QueryControlText(id, {}); answer && !answer->empty())
      text = *answer;
  }
}

void CResourceManager::ResetTextMap() {
  m_mTextResourceHashMap.clear();
}

void CResourceManager::Release() {
  ResetResourceMap();
  ResetTextMap();
  m_sLanguage.clear();
  m_pQuerypInterface = nullptr;
}

}  // namespace DuiLib
