/*
 * Builds the application's web views. Each gets a user content manager holding the page script,
 * settings for a single page, and a decide-policy handler. The handler judges navigations, refuses
 * new windows and drops responses the view cannot show. The helpers are file-local, so
 * create_web_view is the only entry point.
 */
#include "shell/gtk/web_view.h"

#include <cstdio>

#include "shell/core/app_origin.h"
#include "shell/core/navigation.h"

namespace shell::gtk {
namespace {

void open_outside(const char* uri) {
  GError* error = nullptr;
  // A failure is only logged to standard error; the caller ignores the navigation either way.
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::fprintf(stderr, "could not open %s: %s\n", uri, error->message);
    g_error_free(error);
  }
}

gboolean decide_navigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request without a URI is judged as an empty text. The verdict chooses between letting WebKit
  // load the page, handing the address to the system, or dropping it.
  switch (judge_navigation(uri ? uri : "", webkit_navigation_action_is_user_gesture(action))) {
    case NavigationVerdict::Stay:
      webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
      break;
    case NavigationVerdict::OpenOutside:
      open_outside(uri);
      webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
      break;
    case NavigationVerdict::Refuse:
      webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
      break;
  }
  // TRUE tells WebKit the decision has been made here.
  return TRUE;
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // A response WebKit can show returns FALSE, so WebKit's default handling goes on with it;
      // any other response is ignored here.
      if (webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  // Other decision types fall back to WebKit's default handling.
  return FALSE;
}

WebKitUserContentManager* content_with_script(const std::string& page_script) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The trailing "*" makes the allow-list match every page under the app's root, so pages of other
  // origins do not get the script.
  const std::string app_pages = std::string(APP_ROOT) + "*";
  const char* allow[] = {app_pages.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps its own reference, so the script is released here.
  webkit_user_script_unref(script);
  return manager;
}

// A single page that navigates within itself keeps no earlier pages alive. It is painted
// without compositing layers: they cost the web process about 75 MB, and over a long session
// it kept some 15 MB more of the memory that they freed.
WebKitSettings* single_page_settings() {
  return webkit_settings_new_with_settings("enable-page-cache", FALSE,
                                           "hardware-acceleration-policy",
                                           WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
}

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, const std::string& page_script,
                               bool controlled_by_automation) {
  WebKitUserContentManager* manager = content_with_script(page_script);
  WebKitSettings* settings = single_page_settings();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, "settings",
      settings, "is-controlled-by-automation", controlled_by_automation, nullptr));
  // The view holds its own references to the settings and the manager, so these are dropped at
  // once.
  g_object_unref(settings);
  g_object_unref(manager);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  return view;
}

}  // namespace shell::gtk
