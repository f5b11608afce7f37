// Lists: rows built from their own layout, selection, hover events, scrolling, and rows that go
// away in the middle of their own event.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "TestWindow.h"

using namespace UiLib;
using UiLib::Testing::PumpMessages;

namespace {

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, window.CreateShown());
        list = window.Find<CListUI>(L"list");
        ASSERT_NE(nullptr, list);
    }

    RecordingRow* AddRow()
    {
        CDialogBuilder builder;
        auto* row = dynamic_cast<RecordingRow*>(builder.Create(L"row.xml", &window, &window.GetPaintManager()));
        EXPECT_NE(nullptr, row);
        EXPECT_TRUE(list->Add(row));
        return row;
    }

    void PostMouse(UINT message, const RECT& rc)
    {
        window.GetPaintManager().EnsureLayout();
        POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        window.PostMessageW(message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(pt.x, pt.y));
        PumpMessages(20);
    }

    TestWindow window;
    CListUI* list = nullptr;
};

}  // namespace

TEST_F(ListTest, RowsComeFromTheirLayoutAndAClickSelectsOne)
{
    RecordingRow* first = AddRow();
    RecordingRow* second = AddRow();
    EXPECT_EQ(40, first->GetFixedHeight());
    EXPECT_NE(nullptr, first->FindSubControl(L"rowName"));
    EXPECT_EQ(-1, list->GetCurSel());

    PostMouse(WM_MOUSEMOVE, second->GetPos());
    PostMouse(WM_LBUTTONDOWN, second->GetPos());
    PostMouse(WM_LBUTTONUP, second->GetPos());
    EXPECT_EQ(1, list->GetCurSel());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(first->IsSelected());
    // Events from the row's labels reach the row: enter (11) then button down (13).
    ASSERT_GE(second->events.size(), 2u);
    EXPECT_EQ(UIEVENT_MOUSEENTER, second->events[0]);
    EXPECT_NE(second->events.end(), std::find(second->events.begin(), second->events.end(), UIEVENT_BUTTONDOWN));

    PostMouse(WM_MOUSEMOVE, first->GetPos());
    EXPECT_NE(second->events.end(), std::find(second->events.begin(), second->events.end(), UIEVENT_MOUSELEAVE));
    EXPECT_EQ(UIEVENT_MOUSEENTER, first->events.front());

    list->Remove(second);
    EXPECT_EQ(-1, list->GetCurSel());
    EXPECT_EQ(1, list->GetCount());
}

TEST_F(ListTest, ARowRemovedDuringItsOwnEventIsNeverTouchedAgain)
{
    static std::set<const void*> destroyed;
    struct WatchedRow : RecordingRow {
        ~WatchedRow() override { destroyed.insert(this); }
        void DoEvent(TEventUI& event) override
        {
            EXPECT_EQ(0u, destroyed.count(this)) << "event delivered to a destroyed row";
            RecordingRow::DoEvent(event);
        }
    };
    destroyed.clear();
    auto* doomed = new WatchedRow;
    doomed->SetFixedHeight(40);
    doomed->removeSelfOnButtonDown = true;
    list->Add(doomed);
    RecordingRow* other = AddRow();
    RECT where = doomed->GetPos();
    window.GetPaintManager().EnsureLayout();
    where = doomed->GetPos();

    PostMouse(WM_MOUSEMOVE, where);
    PostMouse(WM_LBUTTONDOWN, where);
    EXPECT_EQ(1u, destroyed.size());
    EXPECT_EQ(1, list->GetCount());
    PostMouse(WM_LBUTTONUP, where);
    PostMouse(WM_MOUSEMOVE, other->GetPos());  // the old hover must not get its leave event
    window.SendMessageW(WM_MOUSELEAVE);
    EXPECT_EQ(other, list->GetItemAt(0));
}

TEST_F(ListTest, RemovingEveryRowWhileOneIsHoveredLeavesNoDanglingHover)
{
    RecordingRow* row = AddRow();
    PostMouse(WM_MOUSEMOVE, row->GetPos());
    CControlUI* hovered = window.GetPaintManager().GetHover();
    ASSERT_TRUE(hovered == row || row->IsAncestorOf(hovered));
    list->RemoveAll();
    EXPECT_EQ(0, list->GetCount());
    ASSERT_EQ(nullptr, window.GetPaintManager().GetHover());
    // The leave and the next move go to what is there now.
    window.SendMessageW(WM_MOUSELEAVE);
    PostMouse(WM_MOUSEMOVE, list->GetPos());
    EXPECT_EQ(list, window.GetPaintManager().GetHover());
}

TEST_F(ListTest, ScrollsByWheelAndByPositionWithinItsRange)
{
    for (int i = 0; i < 10; ++i) {
        AddRow();
    }
    list->SetScrollPos(SIZE{0, 5000});  // right after adding: the new rows count
    const RECT list_rc = list->GetPos();
    int visible = list_rc.bottom - list_rc.top;
    ASSERT_GT(400, visible);
    EXPECT_EQ(400 - visible, list->GetScrollRange().cy);
    EXPECT_EQ(400 - visible, list->GetScrollPos().cy);
    EXPECT_EQ(list_rc.top - (400 - visible), list->GetItemAt(0)->GetPos().top);
    list->SetScrollPos(SIZE{0, -5});
    EXPECT_EQ(0, list->GetScrollPos().cy);

    POINT centre = {(list_rc.left + list_rc.right) / 2, (list_rc.top + list_rc.bottom) / 2};
    ClientToScreen(window, &centre);
    window.PostMessageW(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(centre.x, centre.y));
    PumpMessages(20);
    EXPECT_EQ(60, list->GetScrollPos().cy);
}

TEST_F(ListTest, SortReordersRowsAndKeepsTheSelection)
{
    RecordingRow* a = AddRow();
    RecordingRow* b = AddRow();
    RecordingRow* c = AddRow();
    a->SetName(L"3");
    b->SetName(L"1");
    c->SetName(L"2");
    list->SelectItem(2);
    list->SortItems([](CControlUI* x, CControlUI* y) { return x->GetName() < y->GetName(); });
    EXPECT_EQ(b, list->GetItemAt(0));
    EXPECT_EQ(c, list->GetItemAt(1));
    EXPECT_EQ(a, list->GetItemAt(2));
    EXPECT_EQ(1, list->GetCurSel());
    EXPECT_EQ(1, c->GetIndex());
}

TEST_F(ListTest, ScrollBarThumbDragsAndTheTrackPagesByAClick)
{
    for (int i = 0; i < 20; ++i) {
        AddRow();  // 800 pixels of rows
    }
    window.GetPaintManager().EnsureLayout();
    const RECT box = list->GetPos();
    const int visible = box.bottom - box.top;
    const int range = 800 - visible;
    ASSERT_EQ(range, list->GetScrollRange().cy);
    const int x = box.right - 3;
    auto post = [&](UINT message, int y) {
        window.PostMessageW(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
        PumpMessages(20);
    };
    // The thumb starts at the top; a press below it pages down by the visible height.
    post(WM_LBUTTONDOWN, box.bottom - 2);
    post(WM_LBUTTONUP, box.bottom - 2);
    EXPECT_EQ(visible, list->GetScrollPos().cy);
    post(WM_LBUTTONDOWN, box.top + 1);
    post(WM_LBUTTONUP, box.top + 1);
    EXPECT_EQ(0, list->GetScrollPos().cy);
    // Dragging the thumb to the bottom of the track reaches the end of the range.
    post(WM_LBUTTONDOWN, box.top + 5);
    post(WM_MOUSEMOVE, box.bottom + 40);
    EXPECT_EQ(range, list->GetScrollPos().cy);
    post(WM_MOUSEMOVE, box.top - 40);
    EXPECT_EQ(0, list->GetScrollPos().cy);
    post(WM_LBUTTONUP, box.top - 40);
    post(WM_MOUSEMOVE, box.bottom - 2);  // released: moving no longer scrolls
    EXPECT_EQ(0, list->GetScrollPos().cy);
    EXPECT_EQ(-1, list->GetCurSel());  // presses on the bar select no row
}

TEST_F(ListTest, RowsOutOfViewAreNotLaidOutUntilScrolledTo)
{
    std::vector<RecordingRow*> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(AddRow());
    }
    window.GetPaintManager().EnsureLayout();
    RecordingRow* last = rows.back();
    EXPECT_FALSE(rows.front()->IsLayoutDeferred());
    EXPECT_TRUE(last->IsLayoutDeferred());
    // Its place is known, its inside was never placed.
    EXPECT_EQ(list->GetPos().top + 29 * 40, last->GetPos().top);
    EXPECT_TRUE(IsRectEmpty(&last->FindSubControl(L"rowName")->GetPos()));

    list->SetScrollPos(SIZE{0, list->GetScrollRange().cy});
    EXPECT_FALSE(last->IsLayoutDeferred());
    EXPECT_EQ(last->GetPos().top, last->FindSubControl(L"rowName")->GetPos().top);
    EXPECT_TRUE(rows.front()->IsLayoutDeferred());
}


TEST_F(ListTest, RemovingRowsInOnePassKeepsTheOthersInOrderAtTheirIndices)
{
    std::vector<RecordingRow*> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(AddRow());
    }
    std::set<CControlUI*> doomed = {rows[0], rows[2], rows[3], rows[4], rows[7]};  // a range among others
    list->SelectItem(6);
    EXPECT_EQ(5, list->RemoveItems([&](CControlUI* row) { return doomed.count(row) > 0; }));
    const std::vector<CControlUI*> kept = {rows[1], rows[5], rows[6]};
    ASSERT_EQ(3, list->GetCount());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kept[i], list->GetItemAt(i));
        EXPECT_EQ(i, static_cast<RecordingRow*>(kept[i])->GetIndex());
        EXPECT_EQ(i, list->GetItemIndex(kept[i]));
    }
    // The selection followed its row.
    EXPECT_EQ(2, list->GetCurSel());
    EXPECT_TRUE(rows[6]->IsSelected());

    // The selected row among those removed: nothing is selected.
    EXPECT_EQ(1, list->RemoveItems([&](CControlUI* row) { return row == rows[6]; }));
    EXPECT_EQ(-1, list->GetCurSel());
    EXPECT_EQ(0, list->RemoveItems([](CControlUI*) { return false; }));
    EXPECT_EQ(2, list->GetCount());
}

TEST_F(ListTest, InsertingRowsInOnePassPlacesThemInOrderAndRenumbersTheRest)
{
    std::vector<RecordingRow*> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back(AddRow());
    }
    list->SelectItem(2);
    std::vector<CControlUI*> batch;
    for (int i = 0; i < 3; ++i) {
        CDialogBuilder builder;
        batch.push_back(builder.Create(L"row.xml", &window, &window.GetPaintManager()));
    }
    ASSERT_TRUE(list->InsertItems(1, batch));
    const std::vector<CControlUI*> order = {rows[0], batch[0], batch[1], batch[2], rows[1], rows[2], rows[3]};
    ASSERT_EQ(7, list->GetCount());
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(order[i], list->GetItemAt(i));
        EXPECT_EQ(i, static_cast<RecordingRow*>(order[i])->GetIndex());
        EXPECT_EQ(i, list->GetItemIndex(order[i]));
    }
    // The selection followed its row.
    EXPECT_EQ(5, list->GetCurSel());
    EXPECT_TRUE(rows[2]->IsSelected());

    // An inserted row is a row like the others: laid out in its place, and a click selects it.
    window.GetPaintManager().EnsureLayout();
    EXPECT_EQ(list->GetPos().top + 40, batch[0]->GetPos().top);
    PostMouse(WM_MOUSEMOVE, batch[0]->GetPos());
    PostMouse(WM_LBUTTONDOWN, batch[0]->GetPos());
    PostMouse(WM_LBUTTONUP, batch[0]->GetPos());
    EXPECT_EQ(1, list->GetCurSel());
    EXPECT_FALSE(rows[2]->IsSelected());
}

TEST_F(ListTest, ABatchWithAStrayIndexANullOrAChildIsRefusedWhole)
{
    RecordingRow* child = AddRow();
    auto fresh = std::make_unique<RecordingRow>();
    struct Case {
        const char* what;
        int index;
        std::vector<CControlUI*> batch;
    };
    const Case cases[] = {
        {"index below the list", -1, {fresh.get()}},
        {"index beyond its end", 2, {fresh.get()}},
        {"a null control", 0, {fresh.get(), nullptr}},
        {"a child already", 0, {fresh.get(), child}},
        {"one control twice", 0, {fresh.get(), fresh.get()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(list->InsertItems(c.index, c.batch));
        EXPECT_EQ(1, list->GetCount());
        EXPECT_EQ(child, list->GetItemAt(0));
        EXPECT_EQ(nullptr, fresh->GetParent());
    }
    ASSERT_TRUE(list->InsertItems(1, {fresh.get()}));
    EXPECT_EQ(fresh.release(), list->GetItemAt(1));
}

TEST_F(ListTest, AControlIsAddedOnceAndOnlyAChildHasAPlace)
{
    RecordingRow* first = AddRow();
    RecordingRow* second = AddRow();
    EXPECT_FALSE(list->Add(second));
    EXPECT_FALSE(list->AddAt(first, 2));
    EXPECT_EQ(2, list->GetCount());
    EXPECT_EQ(1, list->GetItemIndex(second));
    // A row that only claims the list and a place in it is not a child.
    RecordingRow stranger;
    stranger.SetOwner(list);
    stranger.SetIndex(1);
    EXPECT_EQ(-1, list->GetItemIndex(&stranger));
    EXPECT_EQ(-1, list->GetItemIndex(nullptr));
    EXPECT_FALSE(list->Remove(&stranger));
    EXPECT_EQ(2, list->GetCount());
}
