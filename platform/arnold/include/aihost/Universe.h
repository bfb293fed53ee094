// The stand-in's own view of the Arnold session: its nodes, their parameters and the messages
// logged. Used by the harness and tests, never by product code.
#pragma once

#include <ai_types.h>

#include <string>
#include <vector>

struct AtNode;

namespace aihost {

/// The nodes alive in the session, in creation order.
std::vector<AtNode*> nodes();

/// One parameter of a node: its name, its type (AI_TYPE_*; AI_TYPE_ARRAY with the element type in
/// `elementType`), whether it was declared on the node and whether it holds a set value.
struct ParamInfo {
  std::string name;
  AtByte type;
  AtByte elementType;
  bool user;
  bool set;
};

/// The node type's parameters in their order, then the user parameters in declaration order.
std::vector<ParamInfo> params(const AtNode* node);

/// The name of a type code ("UINT", "POINT2").
const char* typeName(AtByte type);

enum class Severity { Debug, Info, Warning, Error };

struct Message {
  Severity severity;
  std::string text;
};

/// While it lives, logged messages are collected here (from every thread) instead of being
/// printed.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;
  std::vector<Message> messages() const;
  /// The messages of `severity` that contain `text`.
  std::size_t count(Severity severity, const std::string& text = "") const;

 private:
  MessageCapture* previous_;
  std::vector<Message> messages_;
  friend void captureMessage(Severity, const std::string&);
};

}  // namespace aihost
