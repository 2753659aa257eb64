/* KesVersion answers the same in both builds, whatever it is called with. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
say 'load:' KesLoadFuncs()
v = KesVersion(); say 'version:' v length(v)
v = KesVersion('x', , 'y'); say 'with arguments:' v
say 'drop:' KesDropFuncs('ignored')
