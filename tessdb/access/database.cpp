/*
 * Connects a database component to its file. SetConnected runs the before and after events around
 * DoConnect or DoDisconnect and tells each registered dataset of the change. DoConnect builds the
 * file object and one table I/O per table name. DoDisconnect rolls back an open transaction,
 * closes the file and then the datasets. Transactions pair the file's write lock with its change
 * journal: StartTransaction takes the lock and then begins the change, and Commit settles loaded
 * indexes and then commits. The setters for the file's identity refuse changes while connected
 * unless the component is loading.
 */
#include "tessdb/access/database.h"

#include <algorithm>

#include "tessdb/access/login_prompt.h"
#include "tessdb/access/session.h"
#include "tessdb/access/session_list.h"
#include "tessdb/access/tde_dataset.h"
#include "tessdb/access/tess_table.h"
#include "tessdb/core/exceptions.h"

namespace tessdb {
namespace {

constexpr char kDatabaseOpen[] = "Cannot perform this operation on an open database";
constexpr char kDatabaseClosed[] = "Cannot perform this operation on a closed database";

// The session a new database belongs to: its owner when that is a session, the auto-named
// session placed on its owner, else DefaultSession.
TTessSession& SessionForOwner(TComponent* owner) {
  // An owner that is a session wins; otherwise the first sibling session with AutoSessionName set.
  if (auto* session = dynamic_cast<TTessSession*>(owner)) return *session;
  if (owner != nullptr) {
    for (TComponent* sibling : owner->Components()) {
      auto* session = dynamic_cast<TTessSession*>(sibling);
      if (session != nullptr && session->AutoSessionName()) return *session;
    }
  }
  return DefaultSession();
}

}  // namespace

TTessDatabase::TTessDatabase(TComponent* owner) : TComponent(owner) {
  session_ = &SessionForOwner(owner);
  sessionName_ = session_->SessionName();
  session_->AddDatabase(*this);
  flushTimer_ = CreateFlushTimer([this] { FlushTick(); });
}

TTessDatabase::~TTessDatabase() {
  BeginDestroy();
  try {
    // Disconnects while the database is still listed in its session, so the events and the dataset
    // closes run before it leaves.
    SetConnected(false);
  } catch (...) {
    // A destructor cannot report; the file object is gone either way.
  }
  session_->RemoveDatabase(*this);
}

void TTessDatabase::SetConnected(bool connected) {
  if (Loading()) {
    // While loading, the value is only remembered; Loaded applies it once every property is set.
    streamedConnected_ = connected;
    return;
  }
  // Asking for the current state is a no-op, so the events never fire twice.
  if (connected == Connected()) return;
  if (connected) {
    if (BeforeConnect) BeforeConnect(*this);
    DoConnect();
    // Iterates a copy because a dataset may register or unregister itself while it reacts.
    for (TTDBDataSet* dataSet : std::vector<TTDBDataSet*>(dataSets_)) {
      dataSet->DatabaseConnectChanged(true);
    }
    if (AfterConnect) AfterConnect(*this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(*this);
    // Datasets hear of the disconnect before the file closes, the reverse of the connect order.
    for (TTDBDataSet* dataSet : std::vector<TTDBDataSet*>(dataSets_)) {
      dataSet->DatabaseConnectChanged(false);
    }
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(*this);
  }
}

void TTessDatabase::DoConnect() {
  if (databaseName_.empty() && !temporary_) DatabaseError("Database name missing");
  // Binds to the session named now, which may differ from the one chosen at construction.
  BindSession(sessionName_);
  session_->SetActive(true);
  if (!fileIO_) fileIO_ = std::make_unique<TTessDBFileIO>();
  fileIO_->CompressMgr().OnEncodeProgress = OnCompressProgress;
  fileIO_->CompressMgr().OnDecodeProgress = OnUncompressProgress;
  fileIO_->EncryptMgr().OnEncodeProgress = OnEncryptProgress;
  fileIO_->EncryptMgr().OnDecodeProgress = OnDecryptProgress;
  try {
    fileIO_->Open(Path(), mediumType_, readOnly_, exclusive_);
    fileIO_->SetSynchronous(synchronous_);
    // An unencrypted file grants access at once; an encrypted one does only when a password given
    // earlier matches, otherwise CheckCanAccess decides later.
    accessGranted_ = !fileIO_->Encrypted();
    if (!accessGranted_ && passwordGiven_) accessGranted_ = fileIO_->SetPassword(password_);
    std::vector<std::string> names;
    fileIO_->GetTableNames(names);
    tableDefs_.Clear();
    tableIOs_.clear();
    for (const std::string& name : names) {
      tableDefs_.Add(TTessTableDef{name});
      tableIOs_.push_back(std::make_unique<TTessTableIO>(*fileIO_, name));
      TTessTableIO* tableIO = tableIOs_.back().get();
      // Another process changed the table: every table open on it rebuilds its view.
      tableIO->OnReloaded = [this, tableIO] {
        for (TTDBDataSet* dataSet : std::vector<TTDBDataSet*>(dataSets_)) {
          auto* table = dynamic_cast<TTessTable*>(dataSet);
          if (table != nullptr && table->TableIO() == tableIO) table->TableReloaded();
        }
      };
    }
  } catch (...) {
    // A failure undoes the partial open, so Connected() reads false again, then rethrows.
    tableIOs_.clear();
    tableDefs_.Clear();
    fileIO_.reset();
    accessGranted_ = false;
    throw;
  }
}

void TTessDatabase::DoDisconnect() {
  if (!fileIO_) return;
  if (inTransaction_) {
    try {
      RollbackTransaction();
    } catch (...) {
      // The journal stays hot and the next open of the file rolls it back.
    }
  }
  fileIO_->Close();
  // Each dataset unregisters itself as it closes. The closed file object stays allocated until
  // then, so nothing the datasets free on the way refers to a freed object.
  disconnecting_ = true;
  while (!dataSets_.empty()) {
    TTDBDataSet* last = dataSets_.back();
    try {
      last->CloseDataSet();
    } catch (...) {
      // The file is gone already; the dataset must let go all the same.
    }
    // When CloseDataSet did not unregister it, the dataset is popped here, so it leaves the list
    // either way and the loop ends even when a close throws.
    if (!dataSets_.empty() && dataSets_.back() == last) dataSets_.pop_back();
  }
  disconnecting_ = false;
  fileIO_.reset();
  // Every dataset is gone, so no references remain.
  referenceCount_ = 0;
  accessGranted_ = false;
  password_.clear();
  passwordGiven_ = false;
  tableIOs_.clear();
  tableDefs_.Clear();
}

void TTessDatabase::SetPassword(const std::string& password) {
  passwordGiven_ = true;
  password_ = password;
  // Before connecting the password is only stored; DoConnect tries it.
  if (Connected()) accessGranted_ = fileIO_->SetPassword(password);
}

void TTessDatabase::CheckCanAccess() {
  if (accessGranted_) return;
  if (passwordGiven_) {
    // While disconnected this leaves accessGranted_ false, which ends in "Access denied".
    SetPassword(password_);
  } else {
    const std::optional<std::string> entered = PromptForPassword(Path());
    if (!entered) throw EAbort();
    SetPassword(*entered);
  }
  if (!accessGranted_) throw EDatabaseError("Access denied");
}

void TTessDatabase::CheckCanModify() {
  // Three sources of read-only: the property, the file opened read-only, and the file itself being
  // read-only.
  if (readOnly_ || (fileIO_ && (fileIO_->ReadOnly() || fileIO_->FileIsReadOnly()))) {
    throw EDatabaseError("Cannot modify a read-only database");
  }
}

void TTessDatabase::RegisterDataSet(TTDBDataSet& dataSet) {
  // A second registration of the same dataset is ignored.
  if (std::find(dataSets_.begin(), dataSets_.end(), &dataSet) == dataSets_.end()) {
    dataSets_.push_back(&dataSet);
  }
}

void TTessDatabase::UnregisterDataSet(TTDBDataSet& dataSet) {
  // Erase-remove drops every occurrence; an unregistered dataset is a no-op.
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), &dataSet), dataSets_.end());
}

void TTessDatabase::GetTableNames(std::vector<std::string>& list) {
  if (Connected()) fileIO_->GetTableNames(list);
}

TTessTableIO* TTessDatabase::FindTableIO(const std::string& tableName) {
  for (const std::unique_ptr<TTessTableIO>& tableIO : tableIOs_) {
    if (SameName(tableIO->TableName(), tableName)) return tableIO.get();
  }
  return nullptr;
}

void TTessDatabase::SetSynchronous(bool synchronous) {
  synchronous_ = synchronous;
  if (fileIO_) fileIO_->SetSynchronous(synchronous);
}

void TTessDatabase::StartTransaction() {
  if (!Connected()) DatabaseError("Cannot perform this operation on a closed database");
  CheckCanModify();
  if (inTransaction_) DatabaseError("A transaction is already active");
  // The lock is taken before the journal starts, with the session's retry count and wait time; a
  // failed BeginChange releases it so other processes are not left waiting.
  fileIO_->Lock(session_->LockRetryCount(), session_->LockWaitTime());
  try {
    fileIO_->BeginChange(/*sync=*/false);
  } catch (...) {
    fileIO_->Unlock();
    throw;
  }
  inTransaction_ = true;
}

void TTessDatabase::Commit() {
  if (!inTransaction_) DatabaseError("No transaction is active");
  try {
    for (const auto& tableIO : tableIOs_) {
      // Only loaded tables have indexes to settle; a failure here or in the commit rolls the whole
      // transaction back.
      if (tableIO->Loaded()) tableIO->SettleIndexes();
    }
    fileIO_->CommitChange();
  } catch (...) {
    RollbackTransaction();
    throw;
  }
  inTransaction_ = false;
  fileIO_->Unlock();
}

void TTessDatabase::Rollback() {
  if (!inTransaction_) DatabaseError("No transaction is active");
  RollbackTransaction();
}

void TTessDatabase::RollbackTransaction() {
  // Cleared first so the transaction counts as ended even when the rollback throws.
  inTransaction_ = false;
  try {
    fileIO_->RollbackChange();
  } catch (...) {
    fileIO_->Unlock();
    throw;
  }
  for (const auto& tableIO : tableIOs_) {
    // Reloading drops the in-memory images of changes the journal undid.
    if (tableIO->Loaded()) tableIO->ReloadFromFile();
  }
  fileIO_->Unlock();
}

void TTessDatabase::FlushCache() {
  if (fileIO_) fileIO_->Flush();
}

bool TTessDatabase::Compressed() const {
  if (!Connected()) DatabaseError(kDatabaseClosed);
  return fileIO_->Compressed();
}

bool TTessDatabase::Encrypted() const {
  if (!Connected()) DatabaseError(kDatabaseClosed);
  return fileIO_->Encrypted();
}

bool TTessDatabase::VerifyWrites() const {
  if (!Connected()) DatabaseError(kDatabaseClosed);
  return fileIO_->VerifyWrites();
}

void TTessDatabase::CheckInactive() {
  if (Connected()) DatabaseError(kDatabaseOpen);
}

void TTessDatabase::SetDatabaseName(const std::string& name) {
  if (name == databaseName_) return;
  if (!Loading()) {
    CheckInactive();
    ValidateName(name);
  }
  databaseName_ = name;
}

void TTessDatabase::SetFileName(const std::string& name) {
  if (name == fileName_) return;
  if (!Loading()) CheckInactive();
  fileName_ = name;
}

void TTessDatabase::SetMediumType(TTessDBMediumType mediumType) {
  if (mediumType == mediumType_) return;
  if (!Loading()) CheckInactive();
  mediumType_ = mediumType;
  for (TTDBDataSet* dataSet : dataSets_) {
    if (auto* tde = dynamic_cast<TTDEDataSet*>(dataSet)) tde->mediumType_ = mediumType;
  }
}

void TTessDatabase::SetExclusive(bool exclusive) {
  if (!Loading()) CheckInactive();
  exclusive_ = exclusive;
}

void TTessDatabase::SetReadOnly(bool readOnly) {
  if (!Loading()) CheckInactive();
  readOnly_ = readOnly;
}

void TTessDatabase::SetKeepConnection(bool keep) {
  if (keep == keepConnection_) return;
  keepConnection_ = keep;
  // Turning keep off closes at once when no dataset holds a reference.
  if (!keep && referenceCount_ == 0) Close();
}

void TTessDatabase::SetSessionName(const std::string& name) {
  if (Loading()) {
    sessionName_ = name;
    return;
  }
  CheckInactive();
  // Checked after CheckInactive, so an open database fails even when the name is unchanged.
  if (name == sessionName_) return;
  sessionName_ = name;
  TTessSession* target = Sessions().FindSession(name);
  // An unknown name is only stored; DoConnect binds to it later through BindSession.
  if (target == nullptr || target == session_) return;
  try {
    MoveToSession(*target);
  } catch (...) {
    // When the move fails, for example on a duplicate name in the new session, the database name
    // is cleared before the error propagates.
    databaseName_.clear();
    throw;
  }
}

void TTessDatabase::SetAutoFlush(bool autoFlush) {
  autoFlush_ = autoFlush;
  // The interval is set before enabling, so the first tick uses the current value.
  if (autoFlush) flushTimer_->SetInterval(autoFlushInterval_);
  flushTimer_->SetEnabled(autoFlush);
}

void TTessDatabase::SetAutoFlushInterval(int milliseconds) {
  autoFlushInterval_ = milliseconds;
  if (autoFlush_) flushTimer_->SetInterval(milliseconds);
}

void TTessDatabase::FlushTick() {
  // Flushes only when the file holds unflushed data; a closed database is skipped.
  if (fileIO_ && !fileIO_->IsFlushed()) FlushCache();
}

void TTessDatabase::ValidateName(const std::string& name) {
  // An empty name never conflicts.
  if (name.empty()) return;
  TTessDatabase* other = session_->FindDatabase(name);
  if (other == nullptr || other == this) return;
  // A temporary holder with no references is freed to make room; anything else is a duplicate.
  if (!other->temporary_ || other->referenceCount_ > 0) {
    throw EDatabaseError(FormatMessage("Duplicate database name '%s'", name));
  }
  other->session_->FreeTemporary(*other);
}

void TTessDatabase::BindSession(const std::string& name) {
  TTessSession& target = Sessions().GetSession(name);
  // Moves only when the target differs, avoiding a needless remove and add.
  if (&target != session_) MoveToSession(target);
}

void TTessDatabase::MoveToSession(TTessSession& session) {
  TTessSession& old = *session_;
  // Leaves the old session before joining the new one; a duplicate name then throws with the
  // database already in the new session.
  old.RemoveDatabase(*this);
  session_ = &session;
  session.AddDatabase(*this);
  ValidateName(databaseName_);
}

void TTessDatabase::Loaded() {
  TComponent::Loaded();
  // Applies the Connected value remembered while loading; otherwise only binds to the streamed
  // session name.
  if (streamedConnected_) {
    SetConnected(true);
  } else {
    BindSession(sessionName_);
  }
}

void TTessDatabase::Notification(TComponent& component, TOperation operation) {
  TComponent::Notification(component, operation);
}

}  // namespace tessdb
