// The Fcitx5 addon of Quvo. The front owns the configuration and draws the
// panel; all input logic lives in the core, reached through wubi_pinyin.h.
#include "wubi_pinyin_engine.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fcitx-config/iniparser.h>
#include <fcitx-config/marshallfunction.h>
#include <fcitx-utils/key.h>
#include <fcitx-utils/keysym.h>
#include <fcitx-utils/standardpath.h>
#include <fcitx/addonmanager.h>
#include <fcitx/inputcontext.h>
#include <fcitx/inputpanel.h>
#include <fcitx/instance.h>
#include <fcitx/text.h>
#include <fcitx/userinterface.h>

#include "conventions/data_dir.h"
#include "conventions/engine_calls.h"
#include "conventions/key_symbols.h"
#include "conventions/panel_text.h"

// The directory the base dictionaries are installed in. Test builds of the
// addon point it into their build tree so that an installed copy never
// leaks into them.
#ifdef QUVO_SYSTEM_DICT_DIR
constexpr std::string_view kSystemDictDir = QUVO_SYSTEM_DICT_DIR;
#else
constexpr std::string_view kSystemDictDir = quvo_front::kSystemDataDir;
#endif

namespace {

namespace keysym = quvo_front::keysym;

constexpr const char* kConfigPath = "conf/quvo.conf";

// The reset sent before a Caps Lock letter needs no candidates and little
// room for what it discards.
constexpr size_t kSmallBufferSize = 64;

// The per-user data directory, or the system directory itself when HOME is
// unset or empty.
std::string quvoDataDir() {
  return quvo_front::user_data_dir(kSystemDictDir);
}

// Quotes a path for a command line when it holds characters that a command
// splitter would treat specially (white space, quotes, backslashes, $, `).
// Double quotes with backslash escapes are understood by the shell-style
// splitters that settings dialogs use to run external commands.
std::string quoteForCommandLine(const std::string& path) {
  constexpr std::string_view kSpecial = " \t\n\v\f\r\"'\\$`;&|<>()*?[]#~!{}";
  if (!path.empty() && path.find_first_of(kSpecial) == std::string::npos) return path;
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void resetPanel(fcitx::InputContext* inputContext) {
  inputContext->inputPanel().reset();
  inputContext->updateUserInterface(fcitx::UserInterfaceComponent::InputPanel);
}

// Shows one auxiliary-down text on an otherwise empty panel.
void showNotice(fcitx::InputContext* inputContext, const char* text) {
  inputContext->inputPanel().reset();
  inputContext->inputPanel().setAuxDown(fcitx::Text(text));
  inputContext->updateUserInterface(fcitx::UserInterfaceComponent::InputPanel);
}

fcitx::Key hotkey(uint32_t sym, fcitx::KeyState modifier) {
  return fcitx::Key(static_cast<fcitx::KeySym>(sym), modifier);
}

bool isAsciiLetter(fcitx::KeySym sym) {
  return (sym >= FcitxKey_a && sym <= FcitxKey_z) || (sym >= FcitxKey_A && sym <= FcitxKey_Z);
}

// The candidate list of a panel: each record numbered from 1, its comment
// beside it where Fcitx5 has candidate comments and after the text elsewhere.
std::unique_ptr<fcitx::CommonCandidateList> makeCandidateList(WPEngine* engine,
                                                              const WPCandidate* candidates,
                                                              size_t count) {
  auto list = std::make_unique<fcitx::CommonCandidateList>();
  list->setPageSize(wp_get_page_size(engine));
  for (size_t i = 0; i < count; ++i) {
    const std::string_view comment = quvo_front::candidate_comment(candidates[i]);
    std::string shown =
        quvo_front::numbered_candidate(i, quvo_front::candidate_text(candidates[i]));
#ifndef QUVO_HAVE_CANDIDATE_COMMENT
    if (!comment.empty()) {
      shown += ' ';
      shown += comment;
    }
#endif
    list->append(std::make_unique<QuvoCandidateWord>(engine, i, fcitx::Text(std::move(shown)),
                                                     fcitx::Text(std::string(comment))));
  }
  return list;
}

// True when `key` is present in the stored configuration with a text that is
// none of the enumeration's names (compared exactly, as reading them does).
template <size_t N>
bool isUnknownName(const fcitx::RawConfig& rawConfig, const char* key,
                   const char* const (&names)[N]) {
  const std::string* value = rawConfig.valueByPath(key);
  if (value == nullptr) return false;
  for (const char* name : names) {
    if (*value == name) return false;
  }
  return true;
}

// The page size a stored configuration asks for: its integer as written,
// also outside 3..10, where the core clamps it. Empty when the key is absent
// or holds no integer.
std::optional<int> storedPageSize(const fcitx::RawConfig& rawConfig) {
  const auto node = rawConfig.get("PageSize");
  int value = 0;
  if (!node || !fcitx::unmarshallOption(value, *node, false)) return std::nullopt;
  return value;
}

}  // namespace

void QuvoDefaultModeI18N::dumpDescription(fcitx::RawConfig& config) const {
  config.setValueByPath("EnumI18n/0", "五笔");
  config.setValueByPath("EnumI18n/1", "拼音");
}

void WubiSchemeI18N::dumpDescription(fcitx::RawConfig& config) const {
  config.setValueByPath("EnumI18n/0", "86版五笔");
  config.setValueByPath("EnumI18n/1", "98版五笔");
}

std::string quvoDictDir() {
  return "xdg-open " + quoteForCommandLine(quvoDataDir());
}

// ---------------------------------------------------------------------------
// Candidate words and rendering

QuvoCandidateWord::QuvoCandidateWord(WPEngine* engine, size_t index, fcitx::Text text,
                                     fcitx::Text comment)
    : fcitx::CandidateWord(std::move(text)), engine_(engine), index_(index) {
#ifdef QUVO_HAVE_CANDIDATE_COMMENT
  setComment(std::move(comment));
#else
  (void)comment;
#endif
}

QuvoCandidateWord::~QuvoCandidateWord() = default;

void QuvoCandidateWord::select(fcitx::InputContext* inputContext) const {
  if (inputContext == nullptr) return;
  // Rendering replaces the candidate list that owns this word, so nothing of
  // the word may be used once applyEnginePanel has started.
  WPEngine* const engine = engine_;
  quvo_front::EngineOutput out;
  quvo_front::click_candidate(engine, index_, out);
  applyEnginePanel(inputContext, engine, out.commit.data(), out.preedit.data(),
                   out.candidates.data(), out.count);
}

void applyEnginePanel(fcitx::InputContext* inputContext, WPEngine* engine, const char* commit,
                      const char* preedit, const WPCandidate* candidates, size_t count) {
  if (inputContext == nullptr) return;
  const std::string_view commitText = commit != nullptr ? commit : "";
  const std::string_view preeditText = preedit != nullptr ? preedit : "";
  if (candidates == nullptr) count = 0;
  auto& panel = inputContext->inputPanel();

  if (!commitText.empty()) {
    inputContext->commitString(std::string(commitText));
    if (count == 0) {
      resetPanel(inputContext);
      return;
    }
  }

  const std::string hint = quvo_front::engine_hint(engine);
  if (count > 0) {
    panel.setCandidateList(makeCandidateList(engine, candidates, count));
  } else {
    if (preeditText.empty() && hint.empty()) {
      resetPanel(inputContext);
      return;
    }
    panel.setCandidateList(nullptr);
  }

  panel.setPreedit(fcitx::Text(std::string(preeditText)));
  panel.setAuxUp(fcitx::Text(quvo_front::mode_label(wp_get_mode(engine) == 1)));
  panel.setAuxDown(fcitx::Text(hint));
  inputContext->updateUserInterface(fcitx::UserInterfaceComponent::InputPanel);
}

// ---------------------------------------------------------------------------
// The engine

QuvoEngine::QuvoEngine(fcitx::Instance* instance)
    : instance_(instance),
      status_(
          instance, [this](fcitx::InputContext* inputContext) { toggleMode(inputContext); },
          [this](fcitx::InputContext* inputContext) { togglePunctuationWidth(inputContext); }) {
  const std::string dataDir = quvoDataDir();
  quvo_front::prepare_data_dir(dataDir, std::string(kSystemDictDir));
  engine_ = wp_create_engine(dataDir.c_str());
  fcitx::RawConfig stored;
  fcitx::readAsIni(stored, fcitx::StandardPath::Type::PkgConfig, kConfigPath);
  config_.load(stored);
  applyConfig(storedPageSize(stored));
}

QuvoEngine::~QuvoEngine() {
  wp_destroy_engine(engine_);
  engine_ = nullptr;
}

const fcitx::Configuration* QuvoEngine::getConfig() const {
  return &config_;
}

void QuvoEngine::setConfig(const fcitx::RawConfig& rawConfig) {
  // The framework resets an option whose stored text it cannot read; an
  // unrecognised enumeration name keeps the value in force instead.
  const QuvoDefaultMode previousMode = *config_.defaultMode;
  const WubiScheme previousScheme = *config_.wubiScheme;
  const std::optional<int> pageSize = storedPageSize(rawConfig);
  config_.load(rawConfig, true);
  if (isUnknownName(rawConfig, "DefaultMode", _QuvoDefaultMode_Names)) {
    config_.defaultMode.setValue(previousMode);
  }
  if (isUnknownName(rawConfig, "WubiScheme", _WubiScheme_Names)) {
    config_.wubiScheme.setValue(previousScheme);
  }
  // The dialog keeps the page size within 3..10; a size outside it (from a
  // script or a copied file) is saved as given and clamped by the core,
  // like one in a hand-edited file.
  fcitx::RawConfig saved;
  config_.save(saved);
  if (pageSize) saved.setValueByPath("PageSize", std::to_string(*pageSize));
  fcitx::safeSaveAsIni(saved, fcitx::StandardPath::Type::PkgConfig, kConfigPath);
  applyConfig(pageSize);
}

void QuvoEngine::applyConfig(std::optional<int> storedPageSize) {
  if (engine_ == nullptr) return;
  const int inForce = wp_set_page_size(engine_, storedPageSize.value_or(*config_.pageSize));
  // The dialog shows the size the core uses, which lies within its range.
  config_.pageSize.setValue(inForce);
  wp_set_default_mode(engine_, static_cast<int>(*config_.defaultMode));
  wp_set_wubi_scheme(engine_, static_cast<int>(*config_.wubiScheme));
  showStatus();
}

void QuvoEngine::toggleMode(fcitx::InputContext* inputContext) {
  const bool pinyin = wp_toggle_mode(engine_) == 1;
  if (inputContext != nullptr) showNotice(inputContext, quvo_front::mode_label(pinyin));
  showStatus();
}

void QuvoEngine::togglePunctuationWidth(fcitx::InputContext* inputContext) {
  halfWidth_ = wp_toggle_halfwidth(engine_) == 1;
  if (inputContext != nullptr) showNotice(inputContext, quvo_front::width_label(halfWidth_));
  showStatus();
}

void QuvoEngine::showStatus() {
  status_.show(wp_get_mode(engine_) == 1, halfWidth_);
}

std::vector<fcitx::InputMethodEntry> QuvoEngine::listInputMethods() {
  std::vector<fcitx::InputMethodEntry> entries;
  entries.emplace_back("quvo", "Quvo", "zh_CN", "quvo");
  // Configurable like the description file says, so the settings dialog
  // offers the page whichever of the two the framework takes.
  entries.back().setNativeName("桐键").setIcon("quvo").setLabel("桐键").setConfigurable(true);
  return entries;
}

void QuvoEngine::activate(const fcitx::InputMethodEntry& /*entry*/,
                          fcitx::InputContextEvent& event) {
  status_.addTo(event.inputContext());
}

// Each step takes the key or leaves it to the next, in the order the rules
// apply: hotkeys, the Caps Lock letter rule, keys with modifiers (left to
// the application), then the core.
void QuvoEngine::keyEvent(const fcitx::InputMethodEntry& /*entry*/, fcitx::KeyEvent& keyEvent) {
  if (keyEvent.isRelease()) return;
  if (handleHotkey(keyEvent)) return;
  if (handleCapsLockLetter(keyEvent)) return;
  if (keyEvent.key().hasModifier()) return;
  handleEngineKey(keyEvent);
}

bool QuvoEngine::handleHotkey(fcitx::KeyEvent& keyEvent) {
  const fcitx::Key key = keyEvent.key();
  if (key.check(hotkey(keysym::kHalfWidthHotkey, fcitx::KeyState::Ctrl))) {
    togglePunctuationWidth(keyEvent.inputContext());
  } else if (key.check(hotkey(keysym::kModeHotkey, fcitx::KeyState::Alt))) {
    toggleMode(keyEvent.inputContext());
  } else {
    return false;
  }
  keyEvent.filterAndAccept();
  return true;
}

bool QuvoEngine::handleCapsLockLetter(fcitx::KeyEvent& keyEvent) {
  // The normalised key drops the Caps Lock state; the raw key keeps it.
  fcitx::KeySym sym = keyEvent.key().sym();
  if (!keyEvent.rawKey().states().test(fcitx::KeyState::CapsLock) || !isAsciiLetter(sym)) {
    return false;
  }
  if (fcitx::InputContext* const inputContext = keyEvent.inputContext()) {
    // Drops a half-typed code; nothing of it is committed.
    std::array<char, kSmallBufferSize> commit{};
    std::array<char, kSmallBufferSize> preedit{};
    size_t count = 0;
    wp_key_event(engine_, keysym::kEscape, 0, commit.data(), commit.size(), preedit.data(),
                 preedit.size(), nullptr, 0, &count);
    if (sym >= FcitxKey_a && sym <= FcitxKey_z) {
      sym = static_cast<fcitx::KeySym>(sym - FcitxKey_a + FcitxKey_A);
    }
    inputContext->commitString(std::string(1, static_cast<char>(sym)));
    resetPanel(inputContext);
  }
  keyEvent.filterAndAccept();
  return true;
}

void QuvoEngine::handleEngineKey(fcitx::KeyEvent& keyEvent) {
  fcitx::InputContext* const inputContext = keyEvent.inputContext();
  const bool assocBefore = wp_assoc_visible(engine_) == 1;
  quvo_front::EngineOutput out;
  if (quvo_front::send_key(engine_, keyEvent.key().sym(), out) != 1) {
    if (inputContext != nullptr) {
      applyEnginePanel(inputContext, engine_, out.commit.data(), out.preedit.data(),
                       out.candidates.data(), out.count);
      keyEvent.accept();
    }
    return;
  }
  if (inputContext != nullptr) showPassedKeyPanel(inputContext, assocBefore);
}

void QuvoEngine::showPassedKeyPanel(fcitx::InputContext* inputContext, bool assocBefore) {
  // The key goes on to the application. It ends an association list that was
  // showing; a hint the core set for it (such as how to create a word) is
  // still shown.
  const std::string hint = quvo_front::engine_hint(engine_);
  if (assocBefore) inputContext->inputPanel().reset();
  if (!hint.empty()) inputContext->inputPanel().setAuxDown(fcitx::Text(hint));
  if (assocBefore || !hint.empty()) {
    inputContext->updateUserInterface(fcitx::UserInterfaceComponent::InputPanel);
  }
}

void QuvoEngine::reset(const fcitx::InputMethodEntry& /*entry*/, fcitx::InputContextEvent& event) {
  quvo_front::EngineOutput out;
  quvo_front::send_key(engine_, keysym::kEscape, out);
  if (fcitx::InputContext* inputContext = event.inputContext()) resetPanel(inputContext);
}

// ---------------------------------------------------------------------------
// The factory

fcitx::AddonInstance* QuvoEngineFactory::create(fcitx::AddonManager* manager) {
  return new QuvoEngine(manager->instance());
}

FCITX_ADDON_FACTORY(QuvoEngineFactory);
