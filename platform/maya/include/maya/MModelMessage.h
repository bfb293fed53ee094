#pragma once
/// Model messages: the active selection list changed, a duplicate is about to run.

#include <maya/MMessage.h>

class MModelMessage : public MMessage {
 public:
  enum Message { kActiveListModified = 0 };

  /// Runs after every change of the active selection list. Fails with kInvalidParameter for
  /// another message number.
  static MCallbackId addCallback(Message message, MBasicFunction function, void* clientData = nullptr,
                                 MStatus* status = nullptr);
  /// Runs before the duplicate command reads the active list, so a callback that changes the
  /// list changes what is duplicated.
  static MCallbackId addBeforeDuplicateCallback(MBasicFunction function, void* clientData = nullptr,
                                                MStatus* status = nullptr);
};
