// The wizard's five pages, numbered as their tab captions number them (the page control counts
// them from 0). Navigation rules name pages, never bare numbers.
#pragma once

enum class Page { SelectDevice = 1, SelectImage, EditImage, UploadImage, SendToDevice };

constexpr Page kFirstPage = Page::SelectDevice;
constexpr Page kLastPage = Page::SendToDevice;

// The page's index in the page control, and the page at an index.
constexpr int PageIndex(Page page) {
  return static_cast<int>(page) - 1;
}
constexpr Page PageAt(int index) {
  return static_cast<Page>(index + 1);
}

// The page after (before) `page`; the last (first) page has none and gives itself.
constexpr Page NextPage(Page page) {
  return page == kLastPage ? page : static_cast<Page>(static_cast<int>(page) + 1);
}
constexpr Page PreviousPage(Page page) {
  return page == kFirstPage ? page : static_cast<Page>(static_cast<int>(page) - 1);
}
