parse arg a
return a
