#include "brivane_host/registration.h"

namespace brivane_host {

namespace {

struct Recorder {
  RegistrationResult* result;
  int32_t answer;
};

std::string CopyText(const char* text, bool* nullText) {
  if (text == nullptr) {
    *nullText = true;
    return {};
  }
  return text;
}

// The plug-in only ever sees hostRef; the recorder travels beside it in a
// thread-local, so hostRef reaches the callback exactly as given.
thread_local Recorder* tRecorder = nullptr;

int32_t RecordRegistration(void* hostRef, const char* displayName, const char* matchName,
                           const char* categoryKey, const char* entryPointName, int32_t kind,
                           int32_t versionMajor, int32_t versionMinor, int32_t reserved,
                           const char* supportUrl) {
  Recorder* recorder = tRecorder;
  if (recorder == nullptr) {
    return 0;
  }
  try {
    Registration& r = recorder->result->last;
    r = Registration{};
    r.hostRef = hostRef;
    r.displayName = CopyText(displayName, &r.nullText);
    r.matchName = CopyText(matchName, &r.nullText);
    r.categoryKey = CopyText(categoryKey, &r.nullText);
    r.entryPointName = CopyText(entryPointName, &r.nullText);
    r.kind = kind;
    r.versionMajor = versionMajor;
    r.versionMinor = versionMinor;
    r.reserved = reserved;
    r.supportUrl = CopyText(supportUrl, &r.nullText);
    ++recorder->result->callbackCalls;
  } catch (...) {
    // Never let an exception cross back into the plug-in.
  }
  return recorder->answer;
}

}  // namespace

RegistrationResult QueryRegistration(const PluginLibrary& library, void* hostRef,
                                     int32_t callbackCode) {
  RegistrationResult result;
  Recorder recorder{&result, callbackCode};
  Recorder* previous = tRecorder;
  tRecorder = &recorder;
  result.code = library.dataEntry()(hostRef, &RecordRegistration, nullptr);
  tRecorder = previous;
  return result;
}

}  // namespace brivane_host
