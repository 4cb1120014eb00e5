#pragma once
// Keeps a child window placed in its parent's client area as that area changes size: in proportion,
// at a fixed distance from an edge, or next to another anchored window (its sibling).
#include "framework/FrameworkTypes.h"

// The window whose client area an anchored child follows.
class IAnchorParent {
public:
    virtual void GetAnchorClientSize(int& width, int& height) const = 0;

protected:
    ~IAnchorParent() = default;
};

class LayoutAnchor {
public:
    explicit LayoutAnchor(const IAnchorParent* parent) : m_pParent(parent) {}
    virtual ~LayoutAnchor() = default;

    // Ratios, aspect and edge distances of `child` against a client area of the reference
    // rectangle's right and bottom. A zero client size or child height gives ratios or aspect 0
    // rather than a division by zero.
    void SetReference(const framework::Rect& referenceClient, const framework::Rect& child);
    void SetOffsets(int horizontalGap, int verticalGap) {
        m_nGapX = horizontalGap;
        m_nGapY = verticalGap;
    }
    void SetSibling(LayoutAnchor* sibling);
    void SetRightPartner(LayoutAnchor* partner) { m_pRightPartner = partner; }

    // The child's rectangle for the parent's current client size, from `rect` as reference; stored
    // as the last rectangle and written back.
    framework::Rect& Apply(framework::Rect& rect);
    // The same for a given client size.
    framework::Rect Compute(const framework::Rect& reference, int clientWidth, int clientHeight);

    // Axis 0: a new reference width; axis 1: a new reference height.
    void ResizeReference(int axis, int size);

    // The owners' anchoring: the reference becomes `child` and the ratios are taken against the
    // given client size (the distances stay as SetReference left them).
    void Anchor(const framework::Rect& child, int clientWidth, int clientHeight);

    const framework::Rect& GetReference() const { return m_rcReference; }
    const framework::Rect& GetLastRect() const { return m_rcLast; }
    // What a sibling placed relative to this anchor starts from, until the next Apply.
    void SetLastRect(const framework::Rect& rect) { m_rcLast = rect; }
    int GetChainDepth() const { return m_nChainDepth; }

    // Set directly by screens and dialogs before applying.
    int m_nSizeMode = 3;
    int m_nPositionMode = 3;
    int m_nRelation = 0;
    int m_nMaxWidth = 10000;
    int m_nMaxHeight = 10000;
    int m_nMinWidth = 20;
    int m_nMinHeight = 20;

private:
    void computeRatios(const framework::Rect& child, int clientWidth, int clientHeight);
    void sizePass(int x, int y, int& width, int& height, int W, int H) const;
    void clamp(int& width, int& height) const;
    void clientSize(int& w, int& h) const;

    const IAnchorParent* m_pParent;
    framework::Rect m_rcReference;
    framework::Rect m_rcLast;
    LayoutAnchor* m_pSibling = nullptr;
    LayoutAnchor* m_pRightPartner = nullptr;
    float m_fWidthRatio = 0, m_fHeightRatio = 0, m_fLeftRatio = 0, m_fTopRatio = 0, m_fAspect = 0;
    int m_nGapX = 0, m_nGapY = 0;
    int m_nChainDepth = 0;
    int m_nRightDistance = 0, m_nBottomDistance = 0;
};
