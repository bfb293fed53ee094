/*
 * Switches the fetch form by posting a request in channelDataMailbox and pulling the agent's
 * message plug while it is posted; MatrixFetchScope pairs the two switches.
 */
#include "render/MatrixFetch.h"

#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"

namespace throng {

namespace {
constexpr int kMatrixFetchFormCode = 12;
}  // namespace

void sendMatrixFetchForm(const MObject& agent, bool matrixForm) {
  ChannelData request;
  request.code = kMatrixFetchFormCode;
  request.found = matrixForm ? 1 : 0;
  MailboxScope<ChannelData> scope(channelDataMailbox, &request);
  pullPlug(agent, "_ChannelDataMsg");
}

MatrixFetchScope::MatrixFetchScope(const MObject& agent, bool on) : agent_(agent), on_(on) {
  if (on_) sendMatrixFetchForm(agent_, true);
}

MatrixFetchScope::~MatrixFetchScope() {
  if (!on_) return;
  sendMatrixFetchForm(agent_, false);
  // Cleared directly too, so the switch does not stay on when the agent gave no answer.
  fetchNoHeaderFlag = 0;
}

}  // namespace throng
