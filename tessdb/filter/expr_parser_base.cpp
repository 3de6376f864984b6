/*
 * A recursive-descent parser that turns filter text into a TExprNode tree, plus the entry point
 * that evaluates that tree. Precedence rises from OR through AND, NOT, comparison and IN, then +
 * and -, then * and /, down to primaries. Each level calls the next and folds its binary operators
 * left to right. Each operator and function node has its height checked and its operand types
 * checked as soon as it is built. Field references are resolved to record slots at parse time.
 * Parse must run before Evaluate, and a new Parse frees the previous tree.
 */
#include "tessdb/filter/expr_parser_base.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/locale.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/core/field_type.h"
#include "tessdb/core/same_text.h"
#include "tessdb/filter/type_rules.h"

namespace tessdb {
namespace {

struct TFunctionName {
  const char* name;
  TExprFunction code;
};

// Names are matched without case through SameText.
constexpr TFunctionName kFunctions[] = {
    {"UPPER", fnUpper},    {"LOWER", fnLower},       {"SUBSTRING", fnSubstring},
    {"TRIM", fnTrim},      {"TRIMLEFT", fnTrimLeft}, {"TRIMRIGHT", fnTrimRight},
    {"YEAR", fnYear},      {"MONTH", fnMonth},       {"DAY", fnDay},
    {"HOUR", fnHour},      {"MINUTE", fnMinute},     {"SECOND", fnSecond},
    {"GETDATE", fnGetDate}};

TExprFunction FunctionCode(const std::string& name) {
  for (const auto& function : kFunctions) {
    if (SameText(name, function.name)) return function.code;
  }
  return fnNone;
}

// A 32-bit integer literal: optional sign and decimal digits only.
bool TryParseInt32(const std::string& text, int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars rejects a leading "+", so it is skipped here, while "-" is left for from_chars.
  // Values outside int32 fail with result_out_of_range, so "3000000000" becomes a float constant.
  if (begin != end && *begin == '+') ++begin;
  if (begin == end || (*begin == '-' && begin + 1 == end)) return false;
  const auto [ptr, error] = std::from_chars(begin, end, value);
  return error == std::errc() && ptr == end;
}

[[noreturn]] void Expected(const char* format, const std::string& found) {
  throw EDatabaseError(FormatMessage(format, found));
}

}  // namespace

void TExprParserBase::Parse(const std::string& text) {
  // Clearing frees the nodes of the previous parse, so any pointer into that tree dies here.
  nodes_.Clear();
  depth_ = 0;
  SetText(text);
  NextToken();
  TExprNode* root = ParseExpr();
  CheckEnd();
  // The root is set only after CheckEnd passes, so text with trailing tokens is rejected as a
  // whole.
  nodes_.SetRoot(root);
}

bool TExprParserBase::Evaluate(TFilterOptions options) {
  options_ = options;
  TExprNode* root = nodes_.Root();
  if (root == nullptr) throw EDatabaseError("Filter expression has not been parsed");
  // The record buffer is fetched anew on each call, so the same tree can be evaluated against
  // successive records.
  TExprEvaluator evaluator(options, GetFilterRecordBuffer(), *this);
  evaluator.Evaluate(*root);
  // The result is the first byte of the root's value, so a non-Boolean root counts as true
  // whenever that byte is nonzero.
  return root->Value().FirstByte();
}

TFieldType TExprParserBase::GetFieldType(const std::string& name) {
  return GetFieldInfo(name).dataType;
}

TFieldType TExprParserBase::GetFunctionType(const std::string& name) {
  const TExprFunction code = FunctionCode(name);
  // YEAR through SECOND give ftInteger and GETDATE gives ftDateTime; every other name gives
  // ftUnknown here.
  if (code >= fnYear && code <= fnSecond) return ftInteger;
  if (code == fnGetDate) return ftDateTime;
  return ftUnknown;
}

bool TExprParserBase::IsFunctionName(const std::string& name) {
  return FunctionCode(name) != fnNone;
}

void TExprParserBase::CheckEnd() {
  if (tokenType_ != etEnd) throw EDatabaseError("Filter expression incorrectly terminated");
}

bool TExprParserBase::IsKeyword(const char* word) const {
  // Only symbol tokens can be keywords, and they are compared without case, so "and" works like
  // "AND".
  return tokenType_ == etSymbol && SameText(token_, word);
}

void TExprParserBase::SetHeight(TExprNode& node) {
  int32_t height = 0;
  if (node.left) height = std::max(height, node.left->height);
  if (node.right) height = std::max(height, node.right->height);
  for (const TExprNode* argument : node.arguments) height = std::max(height, argument->height);
  // A node's height is one more than its tallest child, and a leaf's is 1. In "a = 1 AND b = 2"
  // each comparison has height 2 and the AND has height 3. Exceeding kMaxTreeHeight raises an
  // error, which bounds the recursion of Evaluate.
  node.height = height + 1;
  if (node.height > kMaxTreeHeight) throw EDatabaseError("Filter expression too complex");
}

TExprNode* TExprParserBase::ParseExpr() {
  // The guard counts nested ParseExpr calls from parentheses, function arguments and list items. A
  // failing increment is undone before the throw, and the destructor decrements on every exit,
  // including exceptions.
  struct TDepthGuard {
    int& depth;
    explicit TDepthGuard(int& d) : depth(d) {
      if (++depth > kMaxNestingDepth) {
        --depth;
        throw EDatabaseError("Filter expression nested too deeply");
      }
    }
    ~TDepthGuard() { --depth; }
  };
  TDepthGuard guard(depth_);
  TExprNode* node = ParseConjunction();
  // The fold is to the left: "a OR b OR c" becomes (a OR b) OR c.
  while (IsKeyword("OR")) {
    NextToken();
    node = NewOperatorNode(coOR, node, ParseConjunction());
  }
  return node;
}

TExprNode* TExprParserBase::ParseConjunction() {
  TExprNode* node = ParseNegation();
  while (IsKeyword("AND")) {
    NextToken();
    node = NewOperatorNode(coAND, node, ParseNegation());
  }
  return node;
}

TExprNode* TExprParserBase::ParseNegation() {
  if (IsKeyword("NOT")) {
    NextToken();
    // NOT takes a single comparison, so "NOT a = 1 AND b = 2" means (NOT (a = 1)) AND (b = 2).
    return NewOperatorNode(coNOT, ParseComparison(), nullptr);
  }
  return ParseComparison();
}

TExprNode* TExprParserBase::ParseComparison() {
  TExprNode* left = ParseSum();
  TExprOperator op;
  // Comparisons do not chain. In "a = b = c" the second "=" stays unread and Parse's CheckEnd
  // rejects the text.
  switch (tokenType_) {
    case etEQ:
      op = coEQ;
      break;
    case etNE:
      op = coNE;
      break;
    case etGT:
      op = coGT;
      break;
    case etLT:
      op = coLT;
      break;
    case etGE:
      op = coGE;
      break;
    case etLE:
      op = coLE;
      break;
    case etLIKE:
      op = coLIKE;
      break;
    case etIN: {
      NextToken();
      if (tokenType_ != etLParen) Expected("'(' expected but %s found", TokenDescription());
      NextToken();
      // An empty list is rejected before ParseList, which always parses at least one item.
      if (tokenType_ == etRParen) throw EDatabaseError("IN predicate list may not be empty");
      TExprNode* node = nodes_.NewNode(enOperator);
      node->op = coIN;
      node->left = left;
      ParseList(node->arguments);
      SetHeight(*node);
      CheckOperatorTypes(*node);
      return node;
    }
    default:
      return left;
  }
  // This consumes the comparison operator before parsing its right side.
  NextToken();
  return NewOperatorNode(op, left, ParseSum());
}

void TExprParserBase::ParseList(std::vector<TExprNode*>& list) {
  for (;;) {
    // Each item is a full expression, so it may hold AND or OR and counts toward the nesting
    // depth.
    list.push_back(ParseExpr());
    if (tokenType_ == etComma) {
      NextToken();
      continue;
    }
    if (tokenType_ != etRParen) Expected("')' or ',' expected but %s found", TokenDescription());
    NextToken();
    return;
  }
}

TExprNode* TExprParserBase::ParseSum() {
  TExprNode* node = ParseProduct();
  while (tokenType_ == etADD || tokenType_ == etSUB) {
    const TExprOperator op = tokenType_ == etADD ? coADD : coSUB;
    NextToken();
    node = NewOperatorNode(op, node, ParseProduct());
  }
  return node;
}

TExprNode* TExprParserBase::ParseProduct() {
  TExprNode* node = ParsePrimary();
  while (tokenType_ == etMUL || tokenType_ == etDIV) {
    const TExprOperator op = tokenType_ == etMUL ? coMUL : coDIV;
    NextToken();
    node = NewOperatorNode(op, node, ParsePrimary());
  }
  return node;
}

TExprNode* TExprParserBase::ParsePrimary() {
  TExprNode* node = nullptr;
  switch (tokenType_) {
    case etSymbol:
      // A function name becomes a call only when "(" follows it. "YEAR(d)" is a call, but in "YEAR
      // = 2000" the name is a field.
      if (IsFunctionName(token_) && NextNonBlank(position_) == '(') return ParseFunction();
      if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
        node = nodes_.NewNode(enConst);
        node->dataType = ftBoolean;
        node->SetBoolean(IsKeyword("TRUE"));
      } else {
        node = NewFieldNode(token_);
      }
      break;
    case etName:
      node = NewFieldNode(token_);
      break;
    case etNumber:
      node = NewNumberNode(token_);
      break;
    case etString: {
      node = nodes_.NewNode(enConst);
      node->dataType = ftString;
      // The text keeps its "*", and partialLength records where it sits: 'AB*' gives 2, and a text
      // without "*" gives -1.
      node->SetText(token_);
      const size_t star = token_.find('*');
      node->partialLength = star == std::string::npos ? -1 : static_cast<int32_t>(star);
      break;
    }
    case etLParen:
      NextToken();
      node = ParseExpr();
      // The ")" is still the current token; the NextToken below consumes it, just as it consumes
      // the last token of every other primary.
      if (tokenType_ != etRParen) Expected("')' expected but %s found", TokenDescription());
      break;
    default:
      Expected("Expression expected but %s found", TokenDescription());
  }
  NextToken();
  return node;
}

TExprNode* TExprParserBase::ParseFunction() {
  TExprNode* node = nodes_.NewNode(enFunc);
  node->name = token_;
  node->function = FunctionCode(token_);
  node->dataType = GetFunctionType(token_);
  NextToken();  // the "("
  NextToken();
  // An empty "()" consumes its ")" here; otherwise ParseList consumes it after the last argument.
  if (tokenType_ == etRParen)
    NextToken();
  else
    ParseList(node->arguments);
  SetHeight(*node);
  CheckFunctionTypes(*node);
  return node;
}

std::vector<int> TExprParserBase::FieldIndexes() const {
  std::vector<int> indexes;
  // One entry per field node in creation order, so a field named twice appears twice.
  for (size_t i = 0; i < nodes_.Count(); ++i) {
    if (nodes_[i].kind == enField) indexes.push_back(nodes_[i].fieldIndex);
  }
  return indexes;
}

TExprNode* TExprParserBase::NewFieldNode(const std::string& name) {
  const TFilterFieldInfo info = GetFieldInfo(name);
  TExprNode* node = nodes_.NewNode(enField);
  node->name = name;
  node->dataType = info.dataType;
  node->fieldIndex = info.index;
  // A field counts as a blob when GetFieldInfo says so or its type is a blob type. Blob fields get
  // no slot and are read through the blob reader during evaluation.
  node->blobField = info.isBlob || IsBlobType(info.dataType);
  if (!node->blobField) {
    const TFieldSlot slot = GetFieldSlot(info.index);
    // Raises "General error" for a type without a stored size; a slot that cannot hold the type
    // would make reads run past it.
    const int32_t minimum = ValueBufferSize(info.dataType, 0);
    // For example, an ftInteger field needs an offset of 0 or more and a slot of at least 4 bytes.
    if (slot.offset < 0 || slot.size < minimum) throw EDatabaseError("General error");
    node->fieldOffset = slot.offset;
    node->fieldSize = slot.size;
  }
  return node;
}

TExprNode* TExprParserBase::NewNumberNode(const std::string& text) {
  TExprNode* node = nodes_.NewNode(enConst);
  int32_t integer;
  // Only a sign and decimal digits in int32 range make an ftInteger. Anything else, such as
  // decimals or larger integers, goes to StrToFloat as ftFloat.
  if (TryParseInt32(text, integer)) {
    node->dataType = ftInteger;
    node->SetScalar(integer);
  } else {
    node->dataType = ftFloat;
    node->SetScalar(StrToFloat(text));
  }
  return node;
}

TExprNode* TExprParserBase::NewOperatorNode(TExprOperator op, TExprNode* left, TExprNode* right) {
  TExprNode* node = nodes_.NewNode(enOperator);
  node->op = op;
  node->left = left;
  node->right = right;
  SetHeight(*node);
  // Types are checked on each new node, so an error is raised at the first operator whose operands
  // do not fit.
  CheckOperatorTypes(*node);
  return node;
}

}  // namespace tessdb
