#pragma once
/// Scene file messages: new, open and save, and the check before a save that can cancel it.
/// The numbers of the save messages differ between host versions; a plug-in gets the numbers
/// of the version it is built for (MAYA_API_VERSION) and the host reads them in the numbering
/// of the version it plays.

#include <maya/MMessage.h>
#include <maya/MTypes.h>

class MSceneMessage : public MMessage {
 public:
  enum Message {
    kBeforeNew = 1,
    kAfterNew = 2,
    kBeforeOpen = 5,
    kAfterOpen = 6,
#if MAYA_API_VERSION >= 201400
    kBeforeSave = 11,
    kAfterSave = 12,
    kBeforeSaveCheck = 32,
#else
    kBeforeSave = 9,
    kAfterSave = 10,
    kBeforeSaveCheck = 30,
#endif
  };

  /// Adds a callback for a message without an answer. Fails with kInvalidParameter (and answers
  /// id 0) for a check message or a number this host version does not know.
  static MCallbackId addCallback(Message message, MBasicFunction function, void* clientData = nullptr,
                                 MStatus* status = nullptr);
  /// Adds a check callback (kBeforeSaveCheck); it answers through its flag whether the
  /// operation goes on. Fails with kInvalidParameter for a message that is not a check.
  static MCallbackId addCheckCallback(Message message, MCheckFunction function, void* clientData = nullptr,
                                      MStatus* status = nullptr);
};
