! Reads a restart file record for record into arrays of the run's shapes, as a Fortran program
! of the solver's layout reads it, and writes every record again to a second file; prints the
! step, its time and the status of a read past the last record.
!   restart_file_f <in> <out> <ntot> <isym> <nmot> <n_points> <irud> <n_window>
program restart_file_f
  implicit none
  character(len=256) :: fin, fout, arg
  integer :: ntot, isym, nmot, npts, irud, nwin, istep, nsamp, iprob, k, ios, extra
  real :: t
  real, allocatable :: phi(:, :), h3(:, :), h2(:), hm(:, :), tr(:), spr(:, :), pres(:), rud(:), win(:, :)
  integer :: n(6)

  call get_command_argument(1, fin)
  call get_command_argument(2, fout)
  do k = 1, 6
    call get_command_argument(k + 2, arg)
    read (arg, *) n(k)
  end do
  ntot = n(1); isym = n(2); nmot = n(3); npts = n(4); irud = n(5); nwin = n(6)
  allocate (phi(4, ntot), h3(2, ntot), h2(ntot), hm(4, nmot), tr(4), spr(4, 3), pres(npts))
  allocate (rud(max(irud, 1)), win(max(nwin, 1), 4))
  open (11, file=trim(fin), form='unformatted', status='old', action='read')
  open (12, file=trim(fout), form='unformatted', status='replace')
  read (11) istep, t
  write (12) istep, t
  do iprob = 0, isym
    read (11) phi
    write (12) phi
    do k = 1, 5
      read (11) h3
      write (12) h3
    end do
    read (11) h2
    write (12) h2
  end do
  do k = 1, 7
    read (11) hm
    write (12) hm
  end do
  do k = 1, 3
    read (11) tr
    write (12) tr
  end do
  do k = 1, 2
    read (11) spr
    write (12) spr
  end do
  read (11) pres
  write (12) pres
  if (irud >= 1) then
    read (11) nsamp, rud(1:irud)
    write (12) nsamp, rud(1:irud)
    read (11) win(1:nwin, :)
    write (12) win(1:nwin, :)
  end if
  read (11, iostat=ios) extra
  close (12)
  print '(I0, 1X, ES16.8, 1X, I0)', istep, t, ios
end program restart_file_f
