#pragma once
// A generic way for a platform layer (such as WebHID) to add itself to window "main": a script
// run at document start, and a message channel with replies. The page posts with
//   window.webkit.messageHandlers[name].postMessage(obj)   // returns a promise
// The shell drops messages that do not come from a local page of window "main" before onMessage.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "command.h"

namespace shell {

class AppHandle;

struct PageMessage {
  nlohmann::json body;
  std::string windowLabel;
  bool fromLocalPage = false;
  Reply reply;  // resolve(value) -> the posted promise resolves with value
};

struct PageExtension {
  std::string name;                 // message handler name; letters, digits and '_' only; "" = none
  std::string documentStartScript;  // injected into the top frame before the page's scripts
  std::function<void(AppHandle&, PageMessage)> onMessage;  // called on the main thread
  // The browser feature the extension provides ("WebHID"): it is installed only where the
  // window's additionalBrowserArgs enable that feature. Empty: installed in window "main".
  std::string browserFeature;
};

}  // namespace shell
