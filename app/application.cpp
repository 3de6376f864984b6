/*
 * Turns any exception thrown from a handler into an error message box instead of letting it leave
 * the event loop, and keeps windows handed to Own alive until the application object is destroyed.
 * notify and RunReportingErrors both pass the exception to HandleException, which rethrows it to
 * sort it by type.
 */
#include "app/application.h"

#include "platform/message_box.h"
#include "tessdb/core/exceptions.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromStdString(Title()));
}

TApplication::~TApplication() {
  // QPointer becomes null when its window was deleted earlier, so data() is null for those and
  // deleting null does nothing; only windows still alive are deleted here.
  for (auto& window : owned_) delete window.data();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    // Returning false reports the event as not handled; dispatch then carries on with later
    // events.
    return false;
  }
}

void TApplication::HandleException(std::exception_ptr error) {
  std::string message;
  try {
    // Rethrowing lets the catch clauses choose by type: EAbort gives no report, a standard
    // exception reports its what() text, and anything else reports a fixed text.
    std::rethrow_exception(error);
  } catch (const tessdb::EAbort&) {
    return;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error";
  }
  ShowMessageBox(TMessageBoxKind::mbError, Title(), ErrorReportText(message));
}

void TApplication::Own(QWidget* window) {
  owned_.emplace_back(window);
}

std::string ErrorReportText(const std::string& message) {
  // Example: "Disk full" ends in 'l', which is above '.', so it becomes "Disk full."; "Done!" ends
  // in '!', which is below '.', so it stays as it is. The unsigned cast keeps bytes above 127 from
  // comparing as negative.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
  return message;
}
