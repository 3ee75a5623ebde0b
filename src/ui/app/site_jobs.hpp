// The job pattern shared by the four site calls: build the client on the UI thread,
// make the call on a short-lived thread, send one message and ask for a repaint.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include "platform/thread_name.hpp"
#include "ui/app/desktop_app.hpp"

namespace pelmora {

inline constexpr const char* job_thread_failed_text = "Couldn't start a background task.";

template <typename Record>
JobOutcome<Record> job_outcome(SiteResult<Record> result) {
  if (!result) return std::unexpected(std::move(result.error().message));
  return std::move(*result);
}

template <typename Message, typename Call>
void DesktopApp::run_job(Call call) {
  auto client = services_.connect(account.site_address, account.api_key);
  if (!client) {
    // A client that cannot be built fails the job without a thread; the message
    // still arrives through the channel like every other outcome.
    messages_tx.send(Message{std::unexpected(std::move(client.error().message))});
    toolkit->request_repaint();
    return;
  }
  try {
    std::thread([site = std::move(*client), tx = messages_tx, toolkit = toolkit, call = std::move(call)] {
      set_current_thread_name("site job");
      tx.send(Message{job_outcome(call(*site))});
      toolkit->request_repaint();
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the busy flag would never clear; report it as a failed call.
    messages_tx.send(Message{std::unexpected(std::string(job_thread_failed_text))});
    toolkit->request_repaint();
  }
}

}  // namespace pelmora
