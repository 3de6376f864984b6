/*
 * Checks the operand types of typed expression nodes and sets each node's result type.
 * CheckOperatorTypes dispatches on the operator: AND, OR and NOT need booleans, LIKE needs text,
 * comparisons and IN items go through CheckComparable, and arithmetic goes through ArithmeticType,
 * which picks the result type by numeric rank. A text operand for which IsDateString holds may be
 * converted in place to a date or time, so a check can rewrite the child nodes it inspects. Every
 * rule violation goes through Require, which raises "Type mismatch in expression".
 * CheckFunctionTypes checks each function's argument count and types, and turns GETDATE into a
 * constant.
 */
#include "tessdb/filter/type_rules.h"

#include "platform/locale.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/filter/date_string.h"

namespace tessdb {
namespace {

// Rank of a numeric type in arithmetic: the result takes the higher-ranked operand's type.
constexpr int NumericRank(TFieldType type) {
  // Non-numeric types rank 0; ftInteger and ftAutoInc share rank 3, so in a mix of the two the
  // left operand's type wins.
  switch (type) {
    case ftSmallint:
      return 1;
    case ftWord:
      return 2;
    case ftInteger:
    case ftAutoInc:
      return 3;
    case ftLargeint:
      return 4;
    case ftFloat:
      return 5;
    case ftCurrency:
      return 6;
    default:
      return 0;
  }
}

void Require(bool condition) {
  if (!condition) throw EDatabaseError("Type mismatch in expression");
}

// A comparison or IN item: right is compared with left.
void CheckComparable(TExprNode& left, TExprNode& right, bool isInItem, TExprOperator op) {
  const TFieldType leftType = left.dataType;
  if (IsNumericType(leftType)) {
    Require(IsNumericType(right.dataType));
  } else if (IsDateTimeType(leftType)) {
    if (IsDateString(right))
      ConvertDateString(right, leftType);
    else
      Require(IsDateTimeType(right.dataType));
  } else if (IsTextType(leftType)) {
    // Text on the left against a date or time on the right is allowed only outside IN lists; the
    // text must pass IsDateString and is converted to the right operand's type.
    if (!isInItem && IsDateTimeType(right.dataType)) {
      Require(IsDateString(left));
      ConvertDateString(left, right.dataType);
    } else {
      Require(IsTextType(right.dataType));
    }
  } else if (leftType == ftBoolean) {
    Require(right.dataType == ftBoolean);
    // Booleans have no order: only = and <> are accepted, while IN items need only matching types.
    Require(isInItem || op == coEQ || op == coNE);
  } else {
    Require(isInItem);  // an IN list puts no condition on other left types
  }
}

TFieldType ArithmeticType(TExprNode& node) {
  TExprNode& left = *node.left;
  TExprNode& right = *node.right;
  const TFieldType leftType = left.dataType;
  if (IsNumericType(leftType) && IsNumericType(right.dataType)) {
    // Division yields ftFloat even when both operands are integers.
    if (node.op == coDIV) return ftFloat;
    // For example, ftSmallint + ftWord has ranks 1 and 2, giving ftWord, which the next line
    // widens to ftInteger; ftFloat * ftCurrency gives ftCurrency.
    TFieldType type =
        NumericRank(right.dataType) > NumericRank(leftType) ? right.dataType : leftType;
    if (type == ftSmallint || type == ftWord) type = ftInteger;
    return type;
  }
  if (IsTextType(leftType)) {
    if (node.op == coADD && IsTextType(right.dataType)) return ftString;
    // A date string minus a date or time is converted to ftDateTime, and the difference is typed
    // ftFloat.
    if (node.op == coSUB && IsDateString(left) && IsDateTimeType(right.dataType)) {
      ConvertDateString(left, ftDateTime);
      return ftFloat;
    }
    // Require(false) always throws, so text never reaches the date branch below.
    Require(false);
  }
  if (IsDateTimeType(leftType)) {
    if (node.op == coSUB) {
      // The right operand is converted first, so a date string on the right takes the left
      // operand's date or time type before the rules below.
      if (IsDateString(right)) ConvertDateString(right, leftType);
      const TFieldType rightType = right.dataType;
      // Date minus date or number, and time minus time or number, give ftInteger; any other date
      // or time mix, such as ftDate minus ftDateTime, gives ftFloat.
      if (leftType == ftDate && (rightType == ftDate || IsNumericType(rightType))) return ftInteger;
      if (leftType == ftTime && (rightType == ftTime || IsNumericType(rightType))) return ftInteger;
      Require(IsDateTimeType(rightType) || IsNumericType(rightType));
      return ftFloat;
    }
    // Only date or time plus a number is allowed, and the result keeps the left operand's type; *
    // and / on dates raise.
    Require(node.op == coADD && IsNumericType(right.dataType));
    return leftType;
  }
  Require(false);
  return ftUnknown;
}

}  // namespace

void CheckOperatorTypes(TExprNode& node) {
  switch (node.op) {
    case coNOT:
      Require(node.left->dataType == ftBoolean);
      node.dataType = ftBoolean;
      break;
    case coAND:
    case coOR:
      Require(node.left->dataType == ftBoolean && node.right->dataType == ftBoolean);
      node.dataType = ftBoolean;
      break;
    case coLIKE:
      Require(IsTextType(node.left->dataType) && IsTextType(node.right->dataType));
      node.dataType = ftBoolean;
      break;
    case coIN:
      // Each IN item is checked against the left operand; an empty item list runs no check.
      for (TExprNode* item : node.arguments) CheckComparable(*node.left, *item, true, coIN);
      node.dataType = ftBoolean;
      break;
    case coADD:
    case coSUB:
    case coMUL:
    case coDIV:
      node.dataType = ArithmeticType(node);
      break;
    default:
      // Every operator not handled above is treated as a comparison between left and right.
      CheckComparable(*node.left, *node.right, false, node.op);
      node.dataType = ftBoolean;
      break;
  }
}

void CheckFunctionTypes(TExprNode& node) {
  const auto& args = node.arguments;
  switch (node.function) {
    case fnUpper:
    case fnLower:
    case fnTrim:
    case fnTrimLeft:
    case fnTrimRight:
      Require(args.size() == 1 && IsTextType(args[0]->dataType));
      node.dataType = ftString;
      break;
    case fnSubstring:
      Require(args.size() == 3 && IsTextType(args[0]->dataType));
      for (size_t i = 1; i < 3; ++i)
        Require(args[i]->kind == enConst && args[i]->dataType == ftInteger);
      node.dataType = ftString;
      break;
    case fnYear:
    case fnMonth:
    case fnDay:
      Require(args.size() == 1 && (args[0]->dataType == ftDate || args[0]->dataType == ftDateTime));
      node.dataType = ftInteger;
      break;
    case fnHour:
    case fnMinute:
    case fnSecond:
      Require(args.size() == 1 && (args[0]->dataType == ftTime || args[0]->dataType == ftDateTime));
      node.dataType = ftInteger;
      break;
    case fnGetDate:
      Require(args.empty());
      // Fixed at parse time: every later evaluation sees the same moment.
      node.kind = enConst;
      node.dataType = ftDateTime;
      node.SetScalar(NowTimeStamp());
      break;
    default:
      // Any other function value is rejected.
      Require(false);
  }
}

}  // namespace tessdb
