// The look of template controls: the application's style with the
// indicator and arrow sizes of the window system the templates were laid
// out for. A check box's or radio button's text starts at most 16 pixels in
// (13-pixel indicator, 3-pixel gap), a drop-down's arrow takes 16 pixels,
// so a template's room for a text is the room it planned.
//
// UiCreateTemplateControls gives it to every control it makes. Threads:
// GUI thread only.
#pragma once

class QStyle;

// The style of template controls: one per module, owned by the
// application object (null before one exists).
QStyle* UiTemplateStyle();
