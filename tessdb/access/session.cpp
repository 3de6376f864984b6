/*
 * Manages one session: it registers itself in its session list on construction and leaves it on
 * destruction. SetActive switches it on and off under SessionLock; switching off frees temporary
 * databases and closes the others. OpenDatabase finds a database by name or creates a temporary
 * one owned in temporaries_, opens it and may count a reference; ReleaseDatabase drops that
 * reference and closes or frees the database once nothing holds it. Session names are checked for
 * uniqueness in the list, and an automatic name is built from the component name and a number
 * taken from the list and passed on to sibling datasets and databases. On destruction, databases
 * still registered move closed to the default session.
 */
#include "tessdb/access/session.h"

#include <algorithm>

#include "tessdb/access/database.h"
#include "tessdb/access/session_list.h"
#include "tessdb/access/tde_dataset.h"
#include "tessdb/core/exceptions.h"

namespace tessdb {
namespace {

// Raised by setters that are refused while the session is active.
constexpr char kSessionActive[] = "Cannot perform this operation on an active session";

// Runs before the session joins its owner, so a refused session leaves nothing behind.
TComponent* CheckNoAutoNamedSession(TComponent* owner) {
  // A session without an owner has no siblings to check.
  if (owner == nullptr) return owner;
  for (TComponent* sibling : owner->Components()) {
    auto* session = dynamic_cast<TTessSession*>(sibling);
    if (session != nullptr && session->AutoSessionName()) {
      throw EDatabaseError(
          FormatMessage("Cannot add a session to the form or data-module while session '%s' has "
                        "AutoSessionName enabled",
                        session->SessionName()));
    }
  }
  return owner;
}

}  // namespace

// The owner check runs in the base initializer, before the session joins its owner or its list.
TTessSession::TTessSession(TComponent* owner)
    : TComponent(CheckNoAutoNamedSession(owner)), list_(Sessions()) {
  list_.AddSession(*this);
}

TTessSession::TTessSession(TTessSessionList& list) : list_(list) {
  list_.AddSession(*this);
}

TTessSession::~TTessSession() {
  BeginDestroy();
  try {
    SetActive(false);
  } catch (...) {
    // A destructor must not throw; the session goes away whether or not its databases closed.
  }
  // Destroys every temporary database this session still owns.
  temporaries_.clear();
  // Gives the automatic session number back to the list.
  if (autoSessionName_) list_.ReturnSessionNumber(autoSessionNumber_);
  list_.RemoveSession(*this);
  // Databases that outlive their session fall back to the default session, closed.
  if (this != &list_.DefaultSession()) {
    // Iterates over a copy because RemoveDatabase changes databases_.
    for (TTessDatabase* database : std::vector<TTessDatabase*>(databases_)) {
      try {
        database->Close();
      } catch (...) {
        // The database moves to the default session closed even when its close failed.
      }
      database->sessionName_.clear();
      RemoveDatabase(*database);
      database->session_ = &list_.DefaultSession();
      list_.DefaultSession().AddDatabase(*database);
    }
  }
}

void TTessSession::SetActive(bool active) {
  // While loading, the wanted state is only remembered; Loaded applies it.
  if (Loading()) {
    streamedActive_ = active;
    return;
  }
  if (active == active_) return;
  std::lock_guard guard(SessionLock());
  if (active) {
    // OnStartup runs before the name check, while active_ is still false, so a handler may still
    // set SessionName.
    if (OnStartup) OnStartup(*this);
    if (sessionName_.empty()) DatabaseError("Session name missing");
    // A non-default session always brings the default session up first.
    if (this != &list_.DefaultSession()) list_.DefaultSession().SetActive(true);
    active_ = true;
  } else {
    const std::vector<TTessDatabase*> snapshot = databases_;
    // Databases go in reverse order of registration; temporaries are freed, the others only
    // closed.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
      // Freeing one database may free others (their datasets close): skip those gone.
      if (std::find(databases_.begin(), databases_.end(), *it) == databases_.end()) continue;
      if ((*it)->Temporary()) {
        FreeTemporary(**it);
      } else {
        (*it)->Close();
      }
    }
    active_ = false;
  }
}

void TTessSession::Loaded() {
  TComponent::Loaded();
  SetActive(streamedActive_);
}

void TTessSession::SetSessionName(const std::string& name, bool fromAutoName) {
  // Only ApplyAutoName may rename while an automatic name is on.
  if (autoSessionName_ && !fromAutoName) {
    DatabaseError("Cannot modify SessionName while AutoSessionName is enabled");
  }
  if (active_) DatabaseError(kSessionActive);
  // An empty name skips the duplicate check, and keeping the session's own name is allowed.
  if (!name.empty()) {
    TTessSession* other = list_.FindSession(name);
    if (other != nullptr && other != this) {
      DatabaseError(FormatMessage("Duplicate session name '%s'", name));
    }
  }
  sessionName_ = name;
}

void TTessSession::SetAutoSessionName(bool autoName) {
  if (autoName == autoSessionName_) return;
  if (active_) DatabaseError(kSessionActive);
  if (!autoName) {
    // Switching off returns the number to the list and leaves the current name in place.
    list_.ReturnSessionNumber(autoSessionNumber_);
    autoSessionNumber_ = -1;
    autoSessionName_ = false;
    return;
  }
  // An automatic name is refused when another session shares the owner.
  if (Owner() != nullptr) {
    for (TComponent* sibling : Owner()->Components()) {
      if (sibling != this && dynamic_cast<TTessSession*>(sibling) != nullptr) {
        DatabaseError(
            "Cannot enable AutoSessionName property with more than one session on a form or "
            "data-module");
      }
    }
  }
  autoSessionNumber_ = list_.TakeSessionNumber();
  autoSessionName_ = true;
  ApplyAutoName();
}

void TTessSession::SetName(const std::string& name) {
  TComponent::SetName(name);
  if (autoSessionName_) ApplyAutoName();
}

void TTessSession::ApplyAutoName() {
  // Example: Name "Session1" with number 0 gives "Session1_1".
  SetSessionName(Name() + "_" + std::to_string(autoSessionNumber_ + 1), true);
  if (Owner() == nullptr) return;
  for (TComponent* sibling : Owner()->Components()) {
    // Sibling datasets and databases on the same owner follow the new name.
    if (auto* dataSet = dynamic_cast<TTDBDataSet*>(sibling)) {
      if (dataSet->SessionName() != sessionName_) dataSet->SetSessionName(sessionName_);
    } else if (auto* database = dynamic_cast<TTessDatabase*>(sibling)) {
      if (database->SessionName() != sessionName_) database->SetSessionName(sessionName_);
    }
  }
}

TTessDatabase* TTessSession::FindDatabase(const std::string& name) {
  for (TTessDatabase* database : databases_) {
    // A database with an empty name matches only when it is temporary.
    if ((!database->DatabaseName().empty() || database->Temporary()) &&
        SameName(database->DatabaseName(), name)) {
      return database;
    }
  }
  return nullptr;
}

void TTessSession::LockSession() {
  SessionLock().lock();
  ++lockDepth_;
  // Only the outermost lock activates the session; if that fails the depth and the lock are undone
  // before rethrowing.
  if (lockDepth_ == 1 && !active_) {
    try {
      SetActive(true);
    } catch (...) {
      --lockDepth_;
      SessionLock().unlock();
      throw;
    }
  }
}

void TTessSession::UnlockSession() {
  --lockDepth_;
  SessionLock().unlock();
}

TTessDatabase& TTessSession::OpenDatabase(const std::string& name, TComponent*, bool count,
                                          TTDEDataSet* dataSet) {
  LockSession();
  TTessDatabase* created = nullptr;
  try {
    TTessDatabase* database = FindDatabase(name);
    if (database == nullptr) {
      auto temporary = std::make_unique<TTessDatabase>(this);
      created = temporary.get();
      temporaries_.push_back(std::move(temporary));
      // A new temporary takes its medium type from the requesting dataset, if one was given, and
      // KeepConnection from the session.
      if (dataSet != nullptr) created->SetMediumType(dataSet->MediumType());
      created->SetDatabaseName(name);
      created->SetKeepConnection(keepConnections_);
      created->SetTemporary(true);
      database = created;
    }
    database->Open();
    // References are only counted when the caller asks for it.
    if (count) ++database->referenceCount_;
    UnlockSession();
    return *database;
  } catch (...) {
    // Only a database created by this call is freed on failure; one that was found stays as it
    // was.
    if (created != nullptr) FreeTemporary(*created);
    UnlockSession();
    throw;
  }
}

void TTessSession::ReleaseDatabase(TTessDatabase& database) {
  // The count never goes below zero.
  if (database.referenceCount_ > 0) --database.referenceCount_;
  // While the database closes its datasets it must not be freed under its own feet.
  if (database.disconnecting_) return;
  // On the last release a database without KeepConnection closes; a temporary one is freed
  // instead, unless it is already being destroyed.
  if (database.referenceCount_ == 0 && !database.KeepConnection()) {
    if (!database.Temporary()) {
      database.Close();
    } else if (!database.Destroying()) {
      FreeTemporary(database);
    }
  }
}

void TTessSession::AddDatabase(TTessDatabase& database) {
  databases_.push_back(&database);
}

void TTessSession::RemoveDatabase(TTessDatabase& database) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), &database), databases_.end());
}

void TTessSession::FreeTemporary(TTessDatabase& database) {
  auto it = std::find_if(temporaries_.begin(), temporaries_.end(),
                         [&](const auto& owned) { return owned.get() == &database; });
  if (it == temporaries_.end()) {
    // Not owned here (it moved from another session): close it at least.
    database.Close();
    return;
  }
  // Taken out of temporaries_ before its destructor runs, so the list no longer holds it
  // meanwhile.
  std::unique_ptr<TTessDatabase> doomed = std::move(*it);
  temporaries_.erase(it);
  doomed.reset();
}

}  // namespace tessdb
