#pragma once

class QWidget;

// Hides a purely decorative widget from screen readers and other accessibility clients. Call
// it in the widget's constructor, before anything asks for the widget's accessible interface.
void hideFromAccessibility(QWidget& widget);
