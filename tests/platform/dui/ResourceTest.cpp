// Language tables, resource text, fonts and DPI scaling.
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "DuiTest.h"
#include "platform/dui/core/UIManagerImpl.h"

using namespace duitest;

namespace {

class Texts : public IQueryControlText {
 public:
  std::map<std::string, std::string> answers;
  std::optional<std::string> QueryControlText(std::string_view id, std::string_view) override {
    const auto it = answers.find(std::string(id));
    if (it == answers.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace

TEST(Language, FilesMergeLookupFallsBackAndReloadAsksTheCallback) {
  ResourceFolder folder;
  folder.Write(
      "lan_a.xml",
      R"(<Language><Text id="hello" value="Hello"/><Text id="bye" value="Bye"/></Language>)");
  folder.Write(
      "lan_b.xml",
      R"(<Language><Text id="bye" value="Tschüss"/><Text id="new" value="Neu"/></Language>)");
  CResourceManager* resources = CResourceManager::GetInstance();
  ASSERT_TRUE(resources->LoadLanguage("lan_a.xml"));
  ASSERT_TRUE(resources->LoadLanguage("lan_b.xml"));
  resources->SetLanguage("Deutsch");
  EXPECT_EQ(resources->GetLanguage(), "Deutsch");
  EXPECT_EQ(resources->GetText("hello"), "Hello");  // kept: loading merges
  EXPECT_EQ(resources->GetText("bye"), "Tschüss");  // replaced
  EXPECT_EQ(resources->GetText("new"), "Neu");
  EXPECT_EQ(resources->GetText("unknown"), "unknown");  // the id itself
  EXPECT_FALSE(resources->LoadLanguage("missing.xml"));
  EXPECT_FALSE(resources->LoadLanguage("<Language><Text id="));
  EXPECT_EQ(resources->GetText("hello"), "Hello");  // a bad file changes nothing

  Texts texts;
  texts.answers["asked"] = "from the callback";
  texts.answers["hello"] = "Hallo";
  resources->SetTextQueryInterface(&texts);
  EXPECT_EQ(resources->GetText("asked"), "from the callback");  // not in the table
  EXPECT_EQ(resources->GetText("hello"), "Hello");              // the table first
  resources->ReloadText();
  EXPECT_EQ(resources->GetText("hello"), "Hallo");  // the callback's answer replaces it
  EXPECT_EQ(resources->GetText("bye"), "Tschüss");  // no answer: kept
  resources->SetTextQueryInterface(nullptr);
}

TEST(Language, ResourceTextIsResolvedAtEveryRead) {
  ResourceFolder folder;
  CResourceManager* resources = CResourceManager::GetInstance();
  resources->LoadLanguage(
      R"(<Language><Text id="title" value="First"/><Text id="tip" value="Tip"/></Language>)");
  auto window = Open(R"(<Window><VerticalLayout>
      <Label name="keyed" text="title" tooltip="tip" resourcetext="true" height="20"/>
      <Label name="plain" text="title" height="20"/>
      <Combo name="combo" height="24"><ListLabelElement text="title" resourcetext="true"/></Combo>
    </VerticalLayout></Window>)");
  auto* keyed = window->Find<CLabelUI>("keyed");
  EXPECT_EQ(keyed->GetText(), "First");
  EXPECT_EQ(keyed->GetToolTip(), "Tip");
  EXPECT_EQ(window->Find("plain")->GetText(), "title");
  window->Find<CComboUI>("combo")->SelectItem(0);
  resources->LoadLanguage(R"(<Language><Text id="title" value="Second"/></Language>)");
  EXPECT_EQ(keyed->GetText(), "Second");
  EXPECT_EQ(window->Find("combo")->GetText(), "Second");
}

TEST(Fonts, AddReplaceLookupOrderAndDefault) {
  CPaintManagerUI shared;
  CPaintManagerUI pm;
  shared.AddFont(5, "Sans", 20, false, false, false, true);
  pm.AddFont(5, "Sans", 10, true, false, false);
  EXPECT_EQ(pm.GetFontInfo(5)->iSize, 10);      // the window's own first
  EXPECT_EQ(shared.GetFontInfo(5)->iSize, 20);  // then the shared ones
  pm.AddFont(5, "Sans", 12, false, true, false);
  EXPECT_EQ(pm.GetFontInfo(5)->iSize, 12);  // AddFont replaces an id
  EXPECT_TRUE(pm.GetFontInfo(5)->bUnderline);
  EXPECT_EQ(pm.GetCustomFontCount(), 1);
  pm.SetDefaultFont("Sans", 16, false, false, false);
  EXPECT_EQ(pm.GetFontInfo(-1), pm.GetDefaultFontInfo());
  EXPECT_EQ(pm.GetFontInfo(99), pm.GetDefaultFontInfo());  // unknown: the default
  EXPECT_EQ(pm.GetDefaultFontInfo()->iSize, 16);
  pm.RemoveAllFonts();
  EXPECT_EQ(pm.GetFontInfo(5)->iSize, 20);  // only the shared one left
  pm.RemoveAllFonts(true);
  EXPECT_EQ(pm.GetFontInfo(5), pm.GetDefaultFontInfo());
  // Sizes are pixel heights: a bigger size gives a taller line.
  pm.AddFont(1, "Sans", 10, false, false, false);
  pm.AddFont(2, "Sans", 30, false, false, false);
  EXPECT_GT(pm.GetFontInfo(2)->Height(), pm.GetFontInfo(1)->Height() * 2);
}

// The families a line of text is drawn with.
QStringList FamiliesOf(const QFont& font, const char* text) {
  QTextLayout layout(QString::fromUtf8(text), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun& run : layout.glyphRuns())
    if (!families.contains(run.rawFont().familyName())) families << run.rawFont().familyName();
  families.sort();
  return families;
}

TEST(Fonts, TheFallbackFamilyDrawsHanKanaAndHangulAfterTheFacesStandIn) {
  const QString cjk = "Noto Sans CJK SC";
  if (!QFontDatabase::families().contains(cjk)) GTEST_SKIP() << "no " << cjk.toStdString();
  CPaintManagerUI pm;
  // A face that is not installed, as the layouts name it.
  pm.AddFont(1, "Verdana Unicode MS", 14, false, false, false);
  CPaintManagerUI::SetFallbackFontFamily(cjk.toStdString());
  pm.AddFont(2, "Verdana Unicode MS", 14, false, false, false);
  pm.AddFont(3, "Verdana Unicode MS", 18, true, false, false);
  CPaintManagerUI::SetFallbackFontFamily("");
  pm.AddFont(4, "Verdana Unicode MS", 14, false, false, false);

  // Latin text keeps the face the system draws the missing one with (in a CJK locale that face is
  // a CJK one already, and nothing is left to show).
  const QStringList latin = FamiliesOf(FontOf(&pm, 1), "Abc 123");
  ASSERT_EQ(latin.size(), 1);
  if (QRawFont::fromFont(FontOf(&pm, 1)).supportsCharacter(QChar(0x8BBE)))
    GTEST_SKIP() << "the system draws Latin with " << latin.front().toStdString();
  EXPECT_EQ(FamiliesOf(FontOf(&pm, 2), "Abc 123"), latin);
  EXPECT_EQ(FamiliesOf(FontOf(&pm, 3), "Abc 123"), latin);
  // So do the title bar's symbols, the arrow keys, the punctuation and the device hint's symbols:
  // the fallback would draw some of them full width.
  const char* symbols = "◐□❐✕⚙▾←↑→↓≡◆–—“”⌁⌨🖱";
  EXPECT_EQ(FamiliesOf(FontOf(&pm, 2), symbols), FamiliesOf(FontOf(&pm, 1), symbols));
  // Chinese, kana and hangul all come from the one fallback face.
  for (const int id : {2, 3})
    EXPECT_EQ(FamiliesOf(FontOf(&pm, id), "设备直角変換かな한영"), QStringList{cjk})
        << FamiliesOf(FontOf(&pm, id), "设备直角変換かな한영").join(", ").toStdString();
  // Fonts made after the fallback is cleared go back to the system's choices.
  EXPECT_EQ(FamiliesOf(FontOf(&pm, 4), "设备かな한"), FamiliesOf(FontOf(&pm, 1), "设备かな한"));
}

TEST(Dpi, LayoutNumbersFontsAndWindowScale) {
  auto window = Open(R"(<Window><VerticalLayout inset="10,10,10,10">
      <Control name="box" height="40" padding="0,6,0,0"/>
      <Label name="label" font="1"/>
    </VerticalLayout></Window>)",
                     200, 100);
  CPaintManagerUI& pm = window->pm();
  pm.AddFont(1, "Sans", 20, false, false, false);
  const int line96 = pm.GetFontInfo(1)->Height();
  EXPECT_EQ(pm.GetDPIObj()->GetScale(), 100);
  pm.SetDPI(144);
  EXPECT_EQ(pm.GetDPIObj()->GetScale(), 150);
  Settle();
  EXPECT_EQ(window->host()->width(), 300);  // resized in proportion
  EXPECT_EQ(window->host()->height(), 150);
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return RectHeight(window->Find("box")->GetPos()) == 60; }));
  EXPECT_EQ(window->Find("box")->GetPos().top, 15 + 9);
  EXPECT_GT(pm.GetFontInfo(1)->Height(), line96);
  EXPECT_EQ(RectHeight(window->Find("label")->GetPos()), pm.GetFontInfo(1)->Height() + 4);

  CPaintManagerUI other;
  CPaintManagerUI::SetAllDPI(120);
  EXPECT_EQ(other.GetDPIObj()->GetScale(), 125);
  EXPECT_EQ(pm.GetDPIObj()->GetScale(), 125);
  CPaintManagerUI::SetAllDPI(96);
}
