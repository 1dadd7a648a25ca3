#include "platform/dui/controls/UIEdit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QValidator>
#include <algorithm>

#include "platform/dui/core/UIHost.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {

// The real text editor over an edit control while it has the focus.
class CEditWnd {
 public:
  explicit CEditWnd(CEditUI* owner) : owner_(owner) {}
  virtual ~CEditWnd() = default;

  virtual QWidget* Widget() const = 0;
  // The widget stops calling back; true while it is inside one of its own events.
  virtual void Forget() = 0;
  virtual bool Busy() const = 0;
  virtual void SetText(const QString& text) = 0;
  virtual void SetSel(long start, long end) = 0;
  virtual void ReplaceSel(const QString& text) = 0;
  virtual void ApplyStyle() = 0;

  void Place() {
    const RECT rc = owner_->EditorRect();
    Widget()->setGeometry(rc.left, rc.top, std::max(1, RectWidth(rc)), std::max(1, RectHeight(rc)));
  }

  // Takes the widget away: now, or after the event it is handling.
  void Destroy() {
    QWidget* widget = Widget();
    owner_ = nullptr;
    // The host window deletes its child widgets when it goes first.
    if (widget == nullptr) return;
    Forget();
    QObject::disconnect(widget, nullptr, nullptr, nullptr);
    QWidget* host = widget->parentWidget();
    const bool hadFocus = widget->hasFocus();
    widget->hide();
    if (hadFocus && host != nullptr) host->setFocus(Qt::OtherFocusReason);
    if (Busy())
      widget->deleteLater();
    else
      delete widget;
  }

  // Calls from the widget.
  void TextChanged(const QString& text) {
    if (owner_ == nullptr || !ready_) return;
    owner_->m_sText = text.toStdString();
    if (CPaintManagerUI* pm = owner_->GetManager()) pm->SendNotify(owner_, DUI_MSGTYPE_TEXTCHANGED);
  }
  void Return() {
    if (owner_ == nullptr) return;
    if (CPaintManagerUI* pm = owner_->GetManager()) pm->SendNotify(owner_, DUI_MSGTYPE_RETURN);
  }
  void Tab(bool forward) {
    if (owner_ == nullptr) return;
    if (CPaintManagerUI* pm = owner_->GetManager()) pm->SetNextTabControl(forward);
  }
  bool Editable() const { return owner_ != nullptr; }
  CEditUI* Owner() const { return owner_; }
  void SetReady() { ready_ = true; }

 protected:
  QString StyleSheet(const char* type) const {
    CPaintManagerUI* pm = owner_->GetManager();
    DWORD text = owner_->m_dwEditTextColor != 0 ? owner_->m_dwEditTextColor : owner_->m_dwTextColor;
    if (text == 0) text = pm != nullptr ? pm->GetDefaultFontColor() : 0xFF000000;
    text |= 0xFF000000;
    DWORD back = owner_->m_dwEditBkColor != 0 ? owner_->m_dwEditBkColor : owner_->GetBkColor();
    const auto rgba = [](DWORD c) {
      return QString("rgba(%1,%2,%3,%4)")
          .arg((c >> 16) & 0xFF)
          .arg((c >> 8) & 0xFF)
          .arg(c & 0xFF)
          .arg(c >> 24);
    };
    return QString("%1 { background: %2; color: %3; border: none; padding: 0px; }")
        .arg(type, (back >> 24) != 0 ? rgba(back) : QString("transparent"), rgba(text));
  }

  CEditUI* owner_;
  bool ready_ = false;  // the owner's own text is in: changes from now on are the user's
};

namespace {

// Typed input only: a length limit and digits-only. Programmatic text is never validated; the
// validator compares with the last text the editor held, which the editor's own text() is not
// while it validates.
class EditValidator final : public QValidator {
 public:
  EditValidator(QLineEdit* edit, int maxChar, bool numberOnly)
      : QValidator(edit), maxChar_(maxChar), numberOnly_(numberOnly) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
  }

  State validate(QString& input, int&) const override {
    if (numberOnly_) {
      const auto nonDigits = [](const QString& s) {
        return std::count_if(s.begin(), s.end(), [](QChar c) { return c < '0' || c > '9'; });
      };
      if (nonDigits(input) > nonDigits(accepted_)) return Invalid;
    }
    if (maxChar_ > 0 && input.size() > maxChar_ && input.size() > accepted_.size()) return Invalid;
    return Acceptable;
  }

 private:
  QString accepted_;
  int maxChar_;
  bool numberOnly_;
};

template <typename Base>
class EditorWidget final : public Base {
 public:
  EditorWidget(CEditWnd* wnd, QWidget* parent) : Base(parent), wnd_(wnd) {}
  void Forget() { wnd_ = nullptr; }
  bool Busy() const { return depth_ > 0; }
  std::function<bool(QKeyEvent*)> keyFilter;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::DeferredDelete) return Base::event(event);  // deletes this
    ++depth_;
    const bool result = Base::event(event);
    --depth_;
    return result;
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (wnd_ != nullptr && keyFilter && keyFilter(event)) return;
    Base::keyPressEvent(event);
  }
  bool focusNextPrevChild(bool) override { return false; }

 private:
  CEditWnd* wnd_;
  int depth_ = 0;
};

class LineEditWnd final : public CEditWnd {
 public:
  LineEditWnd(CEditUI* owner, QWidget* host, int maxChar, bool numberOnly, bool password,
              bool readOnly)
      : CEditWnd(owner), edit_(new EditorWidget<QLineEdit>(this, host)) {
    edit_->setFrame(false);
    edit_->setValidator(new EditValidator(edit_, maxChar, numberOnly));
    edit_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    edit_->setReadOnly(readOnly);
    edit_->keyFilter = [this](QKeyEvent* event) {
      if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        Tab(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
      }
      return false;
    };
    QObject::connect(edit_, &QLineEdit::textChanged,
                     [this](const QString& text) { TextChanged(text); });
    QObject::connect(edit_, &QLineEdit::returnPressed, [this] { Return(); });
  }
  QWidget* Widget() const override { return edit_.data(); }
  void Forget() override {
    if (edit_) edit_->Forget();
  }
  bool Busy() const override { return edit_ && edit_->Busy(); }
  void SetText(const QString& text) override { edit_->setText(text); }
  void SetSel(long start, long end) override {
    const int length = static_cast<int>(edit_->text().size());
    const int from = std::clamp(static_cast<int>(start), 0, length);
    const int to = end < 0 ? length : std::clamp(static_cast<int>(end), 0, length);
    edit_->setSelection(from, to - from);
  }
  void ReplaceSel(const QString& text) override { edit_->insert(text); }
  void ApplyStyle() override {
    edit_->setStyleSheet(StyleSheet("QLineEdit"));
    const UINT style = owner_->GetTextStyle();
    edit_->setAlignment(((style & DT_CENTER)  ? Qt::AlignHCenter
                         : (style & DT_RIGHT) ? Qt::AlignRight
                                              : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    edit_->setFont(FontOf(owner_->GetManager(), owner_->GetFont()));
  }

 private:
  QPointer<EditorWidget<QLineEdit>> edit_;
};

class TextEditWnd final : public CEditWnd {
 public:
  TextEditWnd(CRichEditUI* owner, QWidget* host, int maxChar, bool readOnly)
      : CEditWnd(owner), edit_(new EditorWidget<QPlainTextEdit>(this, host)) {
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setReadOnly(readOnly);
    edit_->keyFilter = [this, owner, maxChar](QKeyEvent* event) {
      const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
      if (enter && !owner->IsWantReturn()) {
        Return();
        return true;
      }
      if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && !owner->IsWantTab()) {
        Tab(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
      }
      const bool inserts = !event->text().isEmpty() && event->text().at(0).isPrint();
      return maxChar > 0 && inserts && !edit_->textCursor().hasSelection() &&
             edit_->toPlainText().size() >= maxChar;
    };
    QObject::connect(edit_, &QPlainTextEdit::textChanged,
                     [this] { TextChanged(edit_->toPlainText()); });
  }
  QWidget* Widget() const override { return edit_.data(); }
  void Forget() override {
    if (edit_) edit_->Forget();
  }
  bool Busy() const override { return edit_ && edit_->Busy(); }
  void SetText(const QString& text) override { edit_->setPlainText(text); }
  void SetSel(long start, long end) override {
    QTextCursor cursor = edit_->textCursor();
    const int length = static_cast<int>(edit_->toPlainText().size());
    cursor.setPosition(std::clamp(static_cast<int>(start), 0, length));
    cursor.setPosition(end < 0 ? length : std::clamp(static_cast<int>(end), 0, length),
                       QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
  }
  void ReplaceSel(const QString& text) override { edit_->insertPlainText(text); }
  void ApplyStyle() override {
    edit_->setStyleSheet(StyleSheet("QPlainTextEdit"));
    edit_->setFont(FontOf(owner_->GetManager(), owner_->GetFont()));
  }

 private:
  QPointer<EditorWidget<QPlainTextEdit>> edit_;
};

bool IsMouseEvent(int type) {
  return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND;
}

}  // namespace

CEditUI::CEditUI() {
  m_rcTextPadding = RECT{4, 3, 4, 3};
  m_dwEditBkColor = 0;
}

CEditUI::~CEditUI() {
  if (m_pWindow != nullptr) {
    m_pWindow->Destroy();
    delete m_pWindow;
    m_pWindow = nullptr;
  }
}

std::string_view CEditUI::GetClass() const {
  return "EditUI";
}

void* CEditUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Edit") return this;
  return CLabelUI::GetInterface(pstrName);
}

UINT CEditUI::GetControlFlags() const {
  if (!IsEnabled()) return CControlUI::GetControlFlags();
  return UIFLAG_SETCURSOR | UIFLAG_TABSTOP;
}

CEditWnd* CEditUI::CreateEditor() {
  QWidget* host = HostOf(m_pManager);
  if (host == nullptr) return nullptr;
  return new LineEditWnd(this, host, static_cast<int>(m_uMaxChar), m_bNumberOnly, m_bPasswordMode,
                         m_bReadOnly);
}

void CEditUI::OpenEditor() {
  if (m_pWindow != nullptr || m_pManager == nullptr) return;
  CEditWnd* editor = CreateEditor();
  if (editor == nullptr) return;
  editor->ApplyStyle();
  // Set before the editor reports changes, so that opening is silent.
  editor->SetText(QString::fromStdString(m_sText));
  editor->SetReady();
  m_pWindow = editor;
  editor->Place();
  editor->Widget()->show();
  editor->Widget()->setFocus(Qt::OtherFocusReason);
  editor->SetSel(0, -1);
  Invalidate();
}

void CEditUI::CloseEditor() {
  if (m_pWindow == nullptr) return;
  CEditWnd* editor = m_pWindow;
  m_pWindow = nullptr;
  editor->Destroy();
  delete editor;
  Invalidate();
}

RECT CEditUI::EditorRect() const {
  RECT rc = m_rcItem;
  const RECT pad = GetTextPadding();
  const int border = GetBorderSize();
  rc.left += pad.left + border;
  rc.right -= pad.right + border;
  rc.top += pad.top + border;
  rc.bottom -= pad.bottom + border;
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

void CEditUI::SetEnabled(bool bEnable) {
  CLabelUI::SetEnabled(bEnable);
  if (!IsEnabled()) {
    m_uButtonState = 0;
    CloseEditor();
  }
}

void CEditUI::SetText(std::string_view pstrText) {
  if (m_pWindow != nullptr) {
    // The editor reports the change, which updates the text and notifies.
    m_pWindow->SetText(QString::fromUtf8(pstrText.data(), static_cast<qsizetype>(pstrText.size())));
    m_sText = pstrText;
    Invalidate();
    return;
  }
  CLabelUI::SetText(pstrText);
}

void CEditUI::SetMaxChar(UINT uMax) {
  m_uMaxChar = uMax;
}
void CEditUI::SetReadOnly(bool bReadOnly) {
  m_bReadOnly = bReadOnly;
  Invalidate();
}
void CEditUI::SetPasswordMode(bool bPasswordMode) {
  m_bPasswordMode = bPasswordMode;
  Invalidate();
}
void CEditUI::SetNumberOnly(bool bNumberOnly) {
  m_bNumberOnly = bNumberOnly;
}
void CEditUI::SetNormalImage(std::string_view s) {
  m_sNormalImage = s;
  Invalidate();
}
void CEditUI::SetHotImage(std::string_view s) {
  m_sHotImage = s;
  Invalidate();
}
void CEditUI::SetFocusedImage(std::string_view s) {
  m_sFocusedImage = s;
  Invalidate();
}
void CEditUI::SetDisabledImage(std::string_view s) {
  m_sDisabledImage = s;
  Invalidate();
}
void CEditUI::SetTipValue(std::string_view s) {
  m_sTipValue = s;
  Invalidate();
}

void CEditUI::SetSel(long nStartChar, long nEndChar) {
  if (m_pWindow != nullptr) m_pWindow->SetSel(nStartChar, nEndChar);
}
void CEditUI::SetSelAll() {
  SetSel(0, -1);
}
void CEditUI::SetReplaceSel(std::string_view pstrText) {
  if (m_pWindow != nullptr)
    m_pWindow->ReplaceSel(
        QString::fromUtf8(pstrText.data(), static_cast<qsizetype>(pstrText.size())));
}

void CEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CLabelUI::SetPos(rc, bNeedInvalidate);
  if (m_pWindow != nullptr) m_pWindow->Place();
}

void CEditUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  CLabelUI::Move(szOffset, bNeedInvalidate);
  if (m_pWindow != nullptr) m_pWindow->Place();
}

SIZE CEditUI::EstimateSize(SIZE szAvailable) {
  if (m_cxyFixed.cy != 0) return CControlUI::EstimateSize(szAvailable);
  const TFontInfo* font = m_pManager != nullptr ? m_pManager->GetFontInfo(m_iFont) : nullptr;
  return SIZE{GetFixedWidth(), (font != nullptr ? font->Height() : Scale(16)) + 6};
}

void CEditUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (m_pParent != nullptr)
      m_pParent->DoEvent(event);
    else
      CLabelUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_WINDOWSIZE:
      if (m_pWindow != nullptr) m_pWindow->Place();
      return;
    case UIEVENT_SCROLLWHEEL:
      if (m_pWindow != nullptr) return;
      break;
    case UIEVENT_SETFOCUS:
      if (IsEnabled()) OpenEditor();
      break;
    case UIEVENT_KILLFOCUS:
      CloseEditor();
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    case UIEVENT_RBUTTONDOWN:
      if (IsEnabled()) {
        if (m_pManager != nullptr) m_pManager->ReleaseCapture();
        // The editor closes when the focus control changes, not when Qt's focus moves: a press
        // on the host widget hands the keyboard back to the editor.
        if (IsFocused() && m_pWindow == nullptr)
          OpenEditor();
        else if (m_pWindow != nullptr)
          m_pWindow->Widget()->setFocus(Qt::MouseFocusReason);
      }
      return;
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_BUTTONUP:
    case UIEVENT_CONTEXTMENU:
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      TrackHotState(event, m_uButtonState, LeaveRepaint::Always);
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("readonly"))
    SetReadOnly(ParseBool(value));
  else if (is("numberonly"))
    SetNumberOnly(ParseBool(value));
  else if (is("password"))
    SetPasswordMode(ParseBool(value));
  else if (is("maxchar"))
    SetMaxChar(static_cast<UINT>(std::max(0, ParseInt(value))));
  else if (is("normalimage"))
    SetNormalImage(value);
  else if (is("hotimage"))
    SetHotImage(value);
  else if (is("focusedimage"))
    SetFocusedImage(value);
  else if (is("disabledimage"))
    SetDisabledImage(value);
  else if (is("tipvalue") || is("prompttext"))
    SetTipValue(value);
  else if (is("tipvaluecolor") || is("prompttextcolor")) {
    if (const auto c = ParseColor(value)) SetTipValueColor(*c);
  } else if (is("nativebkcolor")) {
    if (const auto c = ParseColor(value)) SetNativeEditBkColor(*c);
  } else if (is("nativetextcolor")) {
    if (const auto c = ParseColor(value)) SetNativeEditTextColor(*c);
  } else
    CLabelUI::SetAttribute(name, value);
}

void CEditUI::PaintStatusImage(HDC hDC) {
  if (!IsEnabled()) {
    if (!m_sDisabledImage.empty() && DrawImage(hDC, m_sDisabledImage)) return;
  } else if (IsFocused()) {
    if (!m_sFocusedImage.empty() && DrawImage(hDC, m_sFocusedImage)) return;
  } else if ((m_uButtonState & UISTATE_HOT) != 0) {
    if (!m_sHotImage.empty() && DrawImage(hDC, m_sHotImage)) return;
  }
  if (!m_sNormalImage.empty()) DrawImage(hDC, m_sNormalImage);
}

void CEditUI::PaintText(HDC hDC) {
  if (m_pWindow != nullptr) return;  // the editor shows the text
  RECT rc = EditorRect();
  if (m_sText.empty()) {
    if (!m_sTipValue.empty())
      CRenderEngine::DrawText(hDC, m_pManager, rc, m_sTipValue, m_dwTipValueColor, m_iFont,
                              m_uTextStyle);
    return;
  }
  std::string shown = m_sText;
  if (m_bPasswordMode) {
    const auto count = QString::fromStdString(m_sText).size();
    shown.assign(static_cast<std::size_t>(count), '*');
  }
  CRenderEngine::DrawText(hDC, m_pManager, rc, shown, EffectiveTextColor(0), m_iFont, m_uTextStyle);
}

// ---- CRichEditUI ----

CRichEditUI::CRichEditUI() {
  m_uTextStyle = DT_WORDBREAK;
  m_uMaxChar = 30000;
}

std::string_view CRichEditUI::GetClass() const {
  return "RichEditUI";
}

void* CRichEditUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "RichEdit") return this;
  return CEditUI::GetInterface(pstrName);
}

CEditWnd* CRichEditUI::CreateEditor() {
  QWidget* host = HostOf(m_pManager);
  if (host == nullptr) return nullptr;
  return new TextEditWnd(this, host, static_cast<int>(m_uMaxChar), m_bReadOnly);
}

SIZE CRichEditUI::EstimateSize(SIZE szAvailable) {
  return CControlUI::EstimateSize(szAvailable);
}

void CRichEditUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("wanttab"))
    SetWantTab(ParseBool(value));
  else if (is("wantreturn"))
    SetWantReturn(ParseBool(value));
  else if (is("multiline") || is("rich") || is("wantctrlreturn") || is("autovscroll")) {
    // Always multi-line plain text here.
  } else
    CEditUI::SetAttribute(name, value);
}

}  // namespace DuiLib
