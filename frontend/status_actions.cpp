// The mode and punctuation-width entries of the status area.
#include "status_actions.h"

#include <utility>

#include <fcitx/inputcontext.h>
#include <fcitx/inputcontextmanager.h>
#include <fcitx/instance.h>
#include <fcitx/statusarea.h>
#include <fcitx/userinterfacemanager.h>

namespace {

// How an entry looks in one of its two states.
struct EntryLook {
  const char* shortText;
  const char* longText;
  const char* icon;
};

constexpr EntryLook kWubiLook = {"五笔", "五笔（Alt+; 切换到拼音）", "quvo-wubi"};
constexpr EntryLook kPinyinLook = {"拼音", "拼音（Alt+; 切换到五笔）", "quvo-pinyin"};
constexpr EntryLook kFullWidthLook = {"全角标点", "全角标点（Ctrl+. 切换到半角）",
                                      "quvo-punc-full"};
constexpr EntryLook kHalfWidthLook = {"半角标点", "半角标点（Ctrl+. 切换到全角）",
                                      "quvo-punc-half"};

void setLook(fcitx::SimpleAction& action, const EntryLook& look) {
  action.setShortText(look.shortText);
  action.setLongText(look.longText);
  action.setIcon(look.icon);
}

}  // namespace

QuvoStatusActions::QuvoStatusActions(fcitx::Instance* instance, Toggle toggleMode,
                                     Toggle togglePunctuation)
    : instance_(instance) {
  setLook(mode_, kWubiLook);
  setLook(punctuation_, kFullWidthLook);
  mode_.connect<fcitx::SimpleAction::Activated>(std::move(toggleMode));
  punctuation_.connect<fcitx::SimpleAction::Activated>(std::move(togglePunctuation));
  // A second engine on the same instance (only tests make one) finds the
  // names taken; its entries then work but no menu lists them.
  auto& ui = instance_->userInterfaceManager();
  ui.registerAction("quvo-mode", &mode_);
  ui.registerAction("quvo-punctuation", &punctuation_);
}

QuvoStatusActions::~QuvoStatusActions() {
  auto& ui = instance_->userInterfaceManager();
  ui.unregisterAction(&mode_);
  ui.unregisterAction(&punctuation_);
}

void QuvoStatusActions::addTo(fcitx::InputContext* inputContext) {
  if (inputContext == nullptr) return;
  inputContext->statusArea().addAction(fcitx::StatusGroup::InputMethod, &mode_);
  inputContext->statusArea().addAction(fcitx::StatusGroup::InputMethod, &punctuation_);
}

void QuvoStatusActions::show(bool pinyin, bool halfWidth) {
  setLook(mode_, pinyin ? kPinyinLook : kWubiLook);
  setLook(punctuation_, halfWidth ? kHalfWidthLook : kFullWidthLook);
  // The engine's state is shared by every input context; a status area
  // redraws only when told about its own input context.
  instance_->inputContextManager().foreach ([this](fcitx::InputContext* inputContext) {
    mode_.update(inputContext);
    punctuation_.update(inputContext);
    return true;
  });
}
